/*
 * Lets a sentence through only while a screen reader runs, and holds search results back on a
 * main-loop timer. Corrections and paste outcomes go straight to the post closure. The reader is
 * asked again when the timer fires, so a result is dropped if the reader quit during the delay.
 */
#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"

#include "MorveltApp/Core/Announcements/Announcement.h"

namespace morvelt::app {

AccessibilityAnnouncer::AccessibilityAnnouncer(MainLoop& loop, Running running, Post post)
    : loop_(loop), running_(std::move(running)), post_(std::move(post)) {}

// The closures hold references: screenReader and speech must outlive this object and any copies
// taken through running() or post().
AccessibilityAnnouncer::AccessibilityAnnouncer(MainLoop& loop, ScreenReaderStatus& screenReader, SpeechOutput& speech)
    : AccessibilityAnnouncer(
          loop, [&screenReader] { return screenReader.isRunning(); },
          [&speech](const std::string& sentence, SpeechPriority priority) { speech.speak(sentence, priority); }) {}

AccessibilityAnnouncer::~AccessibilityAnnouncer() {
  searchWork_.reset();
  alive_.reset();
}

void AccessibilityAnnouncer::announce(const std::string& sentence, SpeechPriority priority) {
  if (isVoiceOverRunning() && post_) post_(sentence, priority);
}

void AccessibilityAnnouncer::announceCorrection(const CorrectionHUDModel& model) {
  // Checked before the sentence is built, to spare the text look-ups when nobody listens.
  if (isVoiceOverRunning()) announce(Announcement::correction(model), SpeechPriority::high);
}

void AccessibilityAnnouncer::announcePasteOutcome(const clip::PasteOutcome& outcome) {
  if (isVoiceOverRunning()) announce(Announcement::pasteOutcome(outcome), SpeechPriority::high);
}

void AccessibilityAnnouncer::announceSearchResults(long long count) {
  announceSearchResult(Announcement::searchResults(count));
}

void AccessibilityAnnouncer::announceSearchResult(const std::string& sentence) {
  // Cancelling comes before the check, so an older result is dropped even when no reader runs now.
  // With results at 0 and 200 ms, only the second is spoken, at 500 ms.
  searchWork_.reset();
  if (!isVoiceOverRunning()) return;
  searchWork_ = loop_.after(searchDebounce, [this, alive = std::weak_ptr<bool>(alive_), sentence] {
    if (!alive.lock()) return;
    announce(sentence, SpeechPriority::medium);
  });
}

}  // namespace morvelt::app

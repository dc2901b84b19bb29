#pragma once
// Speaks what the heads-up display shows, what a search found and how a paste ended, to the
// users of a screen reader, and only while one runs (the heads-up display itself is not an
// accessibility element). Corrections and paste outcomes are spoken at high priority; search
// counts at medium priority after 0.3 s of quiet, so of a burst of searches only the last count
// is spoken. Main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ClipCore/PastePreflight.h"
#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"
#include "Platform/Accessibility/ScreenReaderStatus.h"
#include "Platform/Accessibility/SpeechOutput.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"

namespace morvelt::app {

class AccessibilityAnnouncer {
 public:
  using Running = std::function<bool()>;
  using Post = std::function<void(const std::string& sentence, SpeechPriority priority)>;
  static constexpr std::chrono::milliseconds searchDebounce{300};

  // Asks `running` before every announcement and hands sentences to `post`.
  AccessibilityAnnouncer(MainLoop& loop, Running running, Post post);
  // Over the session's screen-reader flag and speech output.
  AccessibilityAnnouncer(MainLoop& loop, ScreenReaderStatus& screenReader, SpeechOutput& speech);
  ~AccessibilityAnnouncer();
  AccessibilityAnnouncer(const AccessibilityAnnouncer&) = delete;
  AccessibilityAnnouncer& operator=(const AccessibilityAnnouncer&) = delete;

  [[nodiscard]] bool isVoiceOverRunning() const { return running_ && running_(); }
  // Posts the sentence while a screen reader runs; otherwise nothing.
  void announce(const std::string& sentence, SpeechPriority priority);
  void announceCorrection(const CorrectionHUDModel& model);
  void announcePasteOutcome(const clip::PasteOutcome& outcome);
  void announceSearchResults(long long count);
  // Cancels the pending search announcement and, while a screen reader runs, schedules this one.
  void announceSearchResult(const std::string& sentence);

  // The closures, for callers that speak by the same rule themselves.
  [[nodiscard]] const Running& running() const noexcept { return running_; }
  [[nodiscard]] const Post& post() const noexcept { return post_; }

 private:
  MainLoop& loop_;
  Running running_;
  Post post_;
  Registration searchWork_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace morvelt::app

/*
 * Turns a correction, a search count or a paste result into one localised text for speech. The
 * chords come from two places: those of a correction are spelled out by SpokenChord, while the one
 * for pasting by hand is the display form from PasteChord.
 */
#include "MorveltApp/Core/Announcements/Announcement.h"

#include "MorveltApp/Core/Announcements/SpokenChord.h"
#include "MorveltApp/Core/Clipboard/PasteChord.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string Announcement::correction(const CorrectionHUDModel& m) {
  using Kind = CorrectionHUDModel::Kind;
  std::string sentence;
  switch (m.kind) {
    case Kind::applied:
      sentence = l10n::localizedFormat(textDomain, "Morvelt corrected “%@” to “%@”.", {m.before, m.after});
      // The looked-up text starts with a space because it is appended to a finished sentence; a
      // translation has to keep it. With Control-Alt-Z the result reads: Morvelt corrected “teh”
      // to “the”. Control-Alt-Z to undo.
      if (m.undoChord)
        sentence += l10n::localizedFormat(textDomain, " %@ to undo.", {SpokenChord::spell(*m.undoChord)});
      if (m.exceptionChord) {
        sentence += l10n::localizedFormat(textDomain, " %@ to never correct this word.",
                                          {SpokenChord::spell(*m.exceptionChord)});
      }
      break;
    case Kind::hint:
      sentence = l10n::localizedFormat(textDomain, "Morvelt offers to correct “%@” to “%@”.", {m.before, m.after});
      // For an offer, undoChord holds the chord that accepts the correction, not one that takes it
      // back.
      if (m.undoChord)
        sentence += l10n::localizedFormat(textDomain, " %@ to correct.", {SpokenChord::spell(*m.undoChord)});
      break;
    case Kind::appliedNoUndo:
      // A message carried by the model takes precedence; the before and after texts are used only
      // when it is empty.
      sentence = !m.message.empty()
                     ? m.message
                     : l10n::localizedFormat(textDomain, "Morvelt changed “%@” to “%@”.", {m.before, m.after});
      break;
    case Kind::refused:
      sentence = l10n::localizedFormat(textDomain, "Morvelt did not change the text. %@", {m.message});
      break;
  }
  return sentence;
}

std::string Announcement::searchResults(long long count) {
  // Zero has its own sentence, so the plural look-up sees only other counts: in English 1 gives "1
  // result" and 5 gives "5 results".
  if (count == 0) return l10n::localized(textDomain, "Nothing found");
  return l10n::localizedCount(textDomain, "%lld result", "%lld results", count);
}

std::string Announcement::pasteOutcome(const clip::PasteOutcome& outcome) {
  using R = clip::PasteDegradeReason;
  // Past this line the outcome has a reason, so the switch may dereference it.
  if (outcome.pasted || !outcome.reason) return l10n::localized(textDomain, "Pasted");
  // The chord the target pastes with, as the user presses it.
  const std::string chord = outcome.key ? PasteChord::display(*outcome.key) : PasteChord::standard();
  // There is no default label, so the compiler can warn about a reason added to the enum without a
  // sentence here.
  switch (*outcome.reason) {
    case R::noAccessibility:
      return l10n::localized(textDomain, "Copied. Switch on assistive technologies to paste automatically");
    case R::noPostEventAccess:
      return l10n::localized(textDomain, "Copied. Restart Morvelt — the event permission is not active");
    case R::secureInput:
      return l10n::localizedFormat(textDomain, "A password field is active. Copied — press %@", {chord});
    case R::pasteboardWriteNotObserved: return l10n::localized(textDomain, "Could not put it on the clipboard");
    case R::pasteboardDenied:
      return l10n::localized(textDomain, "Failed — the system will not allow writing to the clipboard");
    case R::noHostApp: return l10n::localized(textDomain, "Copied. There is no application to paste into");
    case R::modifiersHeld: return l10n::localizedFormat(textDomain, "Keys still held. Copied — press %@", {chord});
    case R::notTaken: return l10n::localized(textDomain, "Not pasted. It is on the clipboard");
  }
  return l10n::localized(textDomain, "Pasted");
}

}  // namespace morvelt::app

/*
 * Maps the results of corrections, transformations and undo to localised sentences. The describe
 * overloads switch on a failure's kind and hand nested failures to one another, so a refusal ends
 * in the sentence of its most specific cause. The remaining methods look up one sentence or choose
 * between a few by their arguments, filling in names, chords and excerpts supplied by the caller.
 * Nothing is stored between calls, so they can be called in any order.
 */
#include "MorveltApp/Core/Corrections/OutcomeText.h"

#include "MorveltApp/Core/Libraries/TransformFailureText.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using keytap::AbortReason;
using keytap::CaretReadFailure;
using keytap::PlanError;
using keytap::PostInterruption;
using keytap::RefusalReason;
using keytap::SelectionReadFailure;

// Two kinds carry a further cause: planFailed is worded by its planError and posted by its abort.
// The other kinds map straight to a sentence, and their planError and abort are not looked at.
std::string OutcomeText::describe(const RefusalReason& reason) {
  switch (reason.kind) {
    case RefusalReason::Kind::planFailed: return describe(reason.planError);
    case RefusalReason::Kind::posted:
      switch (reason.abort.kind) {
        case AbortReason::Kind::interrupted: return describeStop(reason.abort.interruption);
        // Password entry reads the same whether it was met before posting or during it, so this
        // sentence and the one for the secureInput kind have to be changed together.
        case AbortReason::Kind::secureInput: return l10n::localized(textDomain, "leaving it alone — password entry");
        // Other aborts are worded by their own describe(); that text goes into the sentence as it
        // comes, and just the frame around it is looked up for translation here.
        default: return l10n::localizedFormat(textDomain, "not sent: %@", {reason.abort.describe()});
      }
    case RefusalReason::Kind::secureInput: return l10n::localized(textDomain, "leaving it alone — password entry");
    case RefusalReason::Kind::noPostEventPermission: return l10n::localized(textDomain, "no permission to send events");
    case RefusalReason::Kind::modifiersHeld: return l10n::localized(textDomain, "keys are still held");
    case RefusalReason::Kind::targetChanged: return l10n::localized(textDomain, "the selection or the window changed");
    case RefusalReason::Kind::posterUnavailable: return l10n::localized(textDomain, "nothing to send it with");
    case RefusalReason::Kind::selectionUnverified:
      return l10n::localized(textDomain, "could not confirm the text before replacing it — nothing was changed");
    case RefusalReason::Kind::selectionInterrupted:
      return l10n::localized(textDomain, "typing interrupted the check — nothing more was typed");
    case RefusalReason::Kind::frontUnconfirmed:
      return l10n::localized(textDomain, "could not check which app is in front — nothing was changed");
    case RefusalReason::Kind::typingUnconfirmed:
      return l10n::localized(textDomain, "the app did not show the typed word in time — check the word");
    case RefusalReason::Kind::typingUndone:
      return l10n::localized(textDomain, "the app did not show the typed word in time — nothing was changed");
    case RefusalReason::Kind::slowField:
      return l10n::localized(textDomain, "the app answers too slowly to replace the word in time — nothing was changed");
  }
  // Reached by a kind outside the listed ones, and the result is then empty. The switches in the
  // other describe methods end the same way, so an empty text means an unlisted value.
  return {};
}

// Also serves refusals of kind planFailed, so a change of wording here shows up in describe for a
// refusal and, through it, in undoRefused.
std::string OutcomeText::describe(const PlanError& error) {
  switch (error.kind) {
    case PlanError::Kind::replacementTooLong:
      return l10n::localized(textDomain, "the result is too long to write here");
    case PlanError::Kind::spanNotOneToOne:
      return l10n::localized(textDomain, "could not select exactly what was there");
    case PlanError::Kind::selectionTooLong: return l10n::localized(textDomain, "the selection is longer than a word");
    case PlanError::Kind::replacementContainsLineBreak:
      return l10n::localized(textDomain, "the result has more than one line");
    case PlanError::Kind::emptyReplacement: return l10n::localized(textDomain, "there is nothing to write");
  }
  return {};
}

// A key press, a change of the front application and held modifiers share one sentence. An
// unconfirmed front application has its own, yet both warn that part of the line may still be
// selected, in line with mayLeaveSelection, which answers true for an interrupted post.
std::string OutcomeText::describeStop(PostInterruption interruption) {
  switch (interruption) {
    case PostInterruption::frontUnconfirmed:
      return l10n::localized(
          textDomain,
          "could not check which app is in front — Morvelt typed nothing; part of the line may still be selected");
    case PostInterruption::userKeyDown:
    case PostInterruption::frontChanged:
    case PostInterruption::modifiersHeld:
      return l10n::localized(textDomain, "interrupted — Morvelt typed nothing; part of the line may still be selected");
  }
  return {};
}

// The application's name goes into the atStart and unreadable sentences. With notACaret it is
// ignored, and the text is the one a targetChanged refusal gets.
std::string OutcomeText::describe(CaretReadFailure failure, std::string_view app) {
  switch (failure) {
    case CaretReadFailure::atStart:
      return l10n::localizedFormat(textDomain,
                                   "nothing is selected, and %@ reports the cursor at the very start of the field",
                                   {std::string(app)});
    case CaretReadFailure::notACaret: return l10n::localized(textDomain, "the selection or the window changed");
    case CaretReadFailure::unreadable:
      return l10n::localizedFormat(textDomain, "nothing is selected, and %@ does not say what is before the cursor",
                                   {std::string(app)});
  }
  return {};
}

// Unlike the caret overload this one takes no application name, so its sentences speak of the
// application in general terms.
std::string OutcomeText::describe(SelectionReadFailure failure) {
  switch (failure) {
    case SelectionReadFailure::notTrusted:
      return l10n::localized(textDomain, "the accessibility bus is off — switch on assistive technologies");
    case SelectionReadFailure::noFocus: return l10n::localized(textDomain, "nothing is focused");
    case SelectionReadFailure::notText: return l10n::localized(textDomain, "the selection is not text");
    case SelectionReadFailure::emptySelection: return l10n::localized(textDomain, "nothing is selected");
    case SelectionReadFailure::targetChanged: return l10n::localized(textDomain, "the target application changed");
    case SelectionReadFailure::unverifiableSelection:
      return l10n::localized(textDomain, "cannot confirm the selection");
    case SelectionReadFailure::timedOut: return l10n::localized(textDomain, "the application did not answer");
  }
  return {};
}

std::string OutcomeText::describe(const transform::TransformFailure& failure) {
  return TransformFailureText::describe(failure);
}

// The chord is passed in already spelled and is inserted unchanged, so the sentence follows
// whatever key the caller names.
std::string OutcomeText::lineTooLong(std::string_view chord) {
  return l10n::localizedFormat(textDomain, "the line is too long — select what you need and press %@",
                               {std::string(chord)});
}

std::string OutcomeText::lineHasComposedCharacters(std::string_view chord) {
  return l10n::localizedFormat(textDomain, "the line has emoji or composed characters — select the text and press %@",
                               {std::string(chord)});
}

std::string OutcomeText::chordStillHeld() { return l10n::localized(textDomain, "let go of the keys and press again"); }

std::string OutcomeText::clipboardNotWorking() { return l10n::localized(textDomain, "the clipboard is not working"); }

// The abort counts just for the posted kind: posted with an interrupted abort gives true, posted
// with a secureInput abort gives false. The two kinds tested first give true whatever the abort
// field holds. A new refusal kind gives false until it is added here.
bool OutcomeText::mayLeaveSelection(const RefusalReason& reason) noexcept {
  if (reason.kind == RefusalReason::Kind::frontUnconfirmed || reason.kind == RefusalReason::Kind::typingUnconfirmed) {
    return true;
  }
  return reason.kind == RefusalReason::Kind::posted && reason.abort.kind == AbortReason::Kind::interrupted;
}

// MARK: Why an action did not start

std::string OutcomeText::engineNotReady() { return l10n::localized(textDomain, "the engine is not ready"); }

std::string OutcomeText::noTarget() { return l10n::localized(textDomain, "no target application"); }

// The name lands in the middle of the sentence, so it should read well there; with
// thisApplication() the English text becomes "not correcting in this application".
std::string OutcomeText::excluded(std::string_view app) {
  return l10n::localizedFormat(textDomain, "not correcting in %@", {std::string(app)});
}

std::string OutcomeText::hintOnly(std::string_view app) {
  return l10n::localizedFormat(
      textDomain, "replacing the selection does not work in %@ — you can turn it on in the menu", {std::string(app)});
}

// No value and an empty name are different answers: the first does not mention a holder, the
// second says another application holds the mode. The missing value has to be ruled out first, as
// the later lines dereference it.
std::string OutcomeText::secureInput(const std::optional<std::string>& holder) {
  if (!holder) return l10n::localized(textDomain, "paused — password entry mode");
  if (holder->empty()) return l10n::localized(textDomain, "paused — another application entered password mode");
  return l10n::localizedFormat(textDomain, "paused — %@ entered password mode", {*holder});
}

std::string OutcomeText::suggestionExpired() { return l10n::localized(textDomain, "the suggestion expired"); }

std::string OutcomeText::noActiveLayout() { return l10n::localized(textDomain, "no active layout"); }

// The user's rule outranks the forced wording: with both flags set the text is "not correcting —
// your rule". Without a rule, forced chooses "nothing here to convert" over "nothing to correct".
std::string OutcomeText::unchanged(bool userRule, bool forced) {
  if (userRule) return l10n::localized(textDomain, "not correcting — your rule");
  return forced ? l10n::localized(textDomain, "nothing here to convert")
                : l10n::localized(textDomain, "nothing to correct");
}

std::string OutcomeText::thisApplication() { return l10n::localized(textDomain, "this application"); }

// MARK: What an action did

std::string OutcomeText::correctedWords(long long count, std::string_view undoChord) {
  // The count chooses between the singular and plural forms and fills %lld, while the chord fills
  // %@: a count of 1 with "Ctrl+Alt+Z" reads "corrected 1 word · Ctrl+Alt+Z to undo" in English.
  return l10n::localizedCount(textDomain, "corrected %lld word · %@ to undo", "corrected %lld words · %@ to undo",
                              count, {std::string(undoChord)});
}

// Both placeholders are of the same kind, so the order of the arguments decides their meaning:
// excerpt first, chord second. Swapping them would still compile and would quote the chord as the
// corrected word.
std::string OutcomeText::correctedWord(std::string_view excerpt, std::string_view undoChord) {
  return l10n::localizedFormat(textDomain, "corrected “%@” · %@ to undo",
                               {std::string(excerpt), std::string(undoChord)});
}

// Laid out like correctedWord, but the chord here applies the correction where the other one takes
// it back, so the two must not be given each other's chord.
std::string OutcomeText::offering(std::string_view excerpt, std::string_view correctChord) {
  return l10n::localizedFormat(textDomain, "offering “%@” · %@ to correct",
                               {std::string(excerpt), std::string(correctChord)});
}

std::string OutcomeText::transformed(std::string_view chain) {
  return l10n::localizedFormat(textDomain, "transformed with “%@”", {std::string(chain)});
}

// The plan error replacementTooLong covers the same condition with a shorter sentence; this one
// also points to the clipboard panel as a way to get the result pasted. resultHasLineBreak relates
// to replacementContainsLineBreak in the same way.
std::string OutcomeText::resultTooLong() {
  return l10n::localized(textDomain,
                         "this result is too long to write over a selection — the clipboard panel can paste it");
}

std::string OutcomeText::resultHasLineBreak() {
  return l10n::localized(textDomain, "this result has more than one line — the clipboard panel can paste it");
}

// MARK: Undo and never-correct

std::string OutcomeText::nothingToUndo() { return l10n::localized(textDomain, "nothing to undo"); }

std::string OutcomeText::undoWrongApplication() {
  return l10n::localized(textDomain, "a different application — the undo was not applied");
}

std::string OutcomeText::undoTooLate() {
  return l10n::localized(textDomain, "cannot verify the text — undo works only immediately");
}

std::string OutcomeText::undoTextChanged() {
  return l10n::localized(textDomain, "the text changed — the undo was not applied");
}

// Nests the full refusal text behind a prefix: modifiersHeld reads "undo — keys are still held" in
// English. An unlisted refusal kind gives an empty description, which leaves the prefix standing
// alone.
std::string OutcomeText::undoRefused(const RefusalReason& reason) {
  return l10n::localizedFormat(textDomain, "undo — %@", {describe(reason)});
}

// The flags are ranked, forced before hasRule before offered. A forced undo ignores the other two,
// and offered counts just when there is a rule: (false, false, true) still gives "undone ·
// remembered", while (false, true, true) gives the third-time text.
std::string OutcomeText::undone(bool forced, bool hasRule, bool offered) {
  if (forced) return l10n::localized(textDomain, "undone");
  if (!hasRule) return l10n::localized(textDomain, "undone · remembered");
  return offered ? l10n::localized(textDomain, "undone a third time · rule in the menu")
                 : l10n::localized(textDomain, "undone · remembered · rule in the menu");
}

std::string OutcomeText::unknownApplication() {
  return l10n::localized(textDomain, "I do not know which application this is — no rule was written");
}

std::string OutcomeText::neverCorrect(std::string_view sample, bool here) {
  // Only the closing words are translated; the quotation marks and the word stay as they are.
  return "«" + std::string(sample) + "» — " +
         (here ? l10n::localized(textDomain, "never correct here")
               : l10n::localized(textDomain, "never correct anywhere"));
}

}  // namespace morvelt::app

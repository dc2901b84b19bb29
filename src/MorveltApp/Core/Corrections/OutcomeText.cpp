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

std::string OutcomeText::describe(const RefusalReason& reason) {
  switch (reason.kind) {
    case RefusalReason::Kind::planFailed: return describe(reason.planError);
    case RefusalReason::Kind::posted:
      switch (reason.abort.kind) {
        case AbortReason::Kind::interrupted: return describeStop(reason.abort.interruption);
        case AbortReason::Kind::secureInput: return l10n::localized(textDomain, "leaving it alone — password entry");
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
  }
  return {};
}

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

std::string OutcomeText::describe(SelectionReadFailure failure) {
  switch (failure) {
    case SelectionReadFailure::notTrusted: return l10n::localized(textDomain, "Accessibility access is needed");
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

}  // namespace morvelt::app

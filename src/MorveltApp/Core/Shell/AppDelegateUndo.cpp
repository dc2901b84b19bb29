// Undo of the last correction, and the never-correct rules: the undo chord puts back the text
// the pending correction replaced (only while the text before the caret is still what the
// correction typed, in the same application) and teaches the engine; a word undone a third
// time is offered as a rule, in the menu and, for the moment, through the never-correct chord;
// the chord and the menu's rows write the rule to the rules database.

#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Hud/DisplayExcerpt.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

namespace {
// How long after a correction an undo may be typed without reading the text it replaces.
constexpr std::int64_t undoWindowMilliseconds = 15'000;

// The text without the blanks it ends with (a last word's trailing space).
std::string_view trimmed(std::string_view text) {
  const auto end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}
}  // namespace

void AppDelegate::revertLast() {
  if (!applier_ || !pending_) {
    lastResult_ = OutcomeText::nothingToUndo();
    refreshMenu();
    return;
  }
  const layout::AppliedCorrection applied = *pending_;
  const std::string& expected = applied.corrected();
  keytap::SelectionReader* reader = selectionReader();
  const std::optional<std::string> seen =
      reader != nullptr ? reader->textBeforeCaret(static_cast<std::int64_t>(unicode::utf16Length(expected)))
                        : std::nullopt;
  // The application in front at this moment, as the desktop says, not as last tracked.
  const auto front = env_.front.frontmost();
  const std::optional<std::int32_t> frontPID = front ? std::optional(front->pid) : std::nullopt;
  const std::int64_t age = nowMilliseconds() - applied.appliedAt;
  const auto verdict = keytap::RevertGuard::judge(expected, seen, applied.pid, frontPID, age, undoWindowMilliseconds);
  const auto refuse = [this](std::string status) {
    lastResult_ = std::move(status);
    setPending(std::nullopt);
    refreshMenu();
  };
  switch (verdict) {
    case keytap::RevertGuard::Verdict::wrongApplication: refuse(OutcomeText::undoWrongApplication()); return;
    case keytap::RevertGuard::Verdict::tooLate: refuse(OutcomeText::undoTooLate()); return;
    case keytap::RevertGuard::Verdict::textChanged: refuse(OutcomeText::undoTextChanged()); return;
    case keytap::RevertGuard::Verdict::safe:
    case keytap::RevertGuard::Verdict::unverifiable: break;  // within the window an unread caret is typed blind
  }

  const keytap::AppPolicyBits policy = profiles_.policy(std::optional<std::string>(applied.scope));
  // A correction typed with Backspaces (a terminal's text cannot be read) is undone the same
  // way, and only while the user typed nothing after it.
  if (typedBlindAt_ && typedSince(*typedBlindAt_, userKeyDowns_->count())) {
    refuse(OutcomeText::undoTextChanged());
    return;
  }
  const auto outcome = typedBlindAt_ ? applier_->retypeTrailing(expected, applied.original(), applied.pid,
                                                                keytap::InjectionSubsystem::correction, 64)
                                     : applier_->replaceTrailing(expected, applied.original(), applied.pid, policy,
                                                                 keytap::InjectionSubsystem::correction,
                                                                 applied.toLineStart ? 500 : 64);
  const auto wait = CorrectionLog::word(applier_->lastSelectionWait());
  if (!outcome.applied) {
    // The correction stays pending: the user can try again.
    lastResult_ = OutcomeText::undoRefused(outcome.reason);
    noteRefusal(outcome.reason, lastResult_, applied.pid, applied.scope);
    CorrectionLog::write(LogLine(
        "revert.refused", {LogField::shape("text", expected), LogField("applier", CorrectionLog::word(outcome.reason)),
                           LogField("selectionWait", wait)}));
    refreshMenu();
    return;
  }
  auto offered = layout::CorrectionJournal::recordUndo(applied, *exceptions_, nowMilliseconds());
  saveRules();
  const auto rules = layout::CorrectionJournal::rules(applied);
  std::optional<layout::CorrectionJournal::Rule> rule;
  if (rules.size() == 1) rule = rules.front();
  const bool escalated = !offered.empty();
  setPending(std::nullopt);
  setRejected(applied, rule, std::move(offered));
  lastResult_ = OutcomeText::undone(applied.forced, rule.has_value(), escalated);
  CorrectionLog::write(LogLine("revert.applied", {LogField::shape("text", expected), LogField("selectionWait", wait)}));
  if (escalated) offerThirdUndo(applied);
  refreshMenu();
}

void AppDelegate::offerThirdUndo(const layout::AppliedCorrection& undone) {
  // The word the user keeps undoing: besides the menu's rows, the never-correct chord is armed
  // for it while a note at the caret says so.
  if (!neverCorrect_ || !rejectedRule_ || undone.scope.empty()) return;
  const NeverCorrectChord::Offer offer{rejectedRule_->key, rejectedRule_->sample, undone.scope, undone.pid};
  const auto chord = neverCorrect_->hold(offer);
  if (!chord) return;
  if (!presenter_) {
    neverCorrect_->release();
    return;
  }
  // The plate shows what the undo put back, with the chord that keeps it from now on.
  CorrectionHUDModel model;
  model.kind = CorrectionHUDModel::Kind::applied;
  model.before = DisplayExcerpt::of(trimmed(undone.corrected()));
  model.after = DisplayExcerpt::of(trimmed(undone.original()));
  model.exceptionChord = chord;
  presenter_->present(model, undone.pid, undone.scope);
}

void AppDelegate::neverCorrectThisWord() {
  if (!neverCorrect_) return;
  // The chord goes back to the application in front whether or not an offer was open.
  const auto offer = neverCorrect_->take();
  if (!offer) return;
  if (hud_) hud_->dismiss(CorrectionHUDController::DismissReason::actionTaken);
  writeHardSkip(layout::CorrectionJournal::Rule{offer->key, offer->sample}, offer->scope);
}

void AppDelegate::neverCorrectHere() {
  if (rejected_ && !rejected_->scope.empty()) {
    if (rejectedRule_) writeHardSkip(*rejectedRule_, rejected_->scope);
    return;
  }
  lastResult_ = OutcomeText::unknownApplication();
  refreshMenu();
}

void AppDelegate::neverCorrectAnywhere() {
  if (rejectedRule_) writeHardSkip(*rejectedRule_, std::string());
}

void AppDelegate::writeHardSkip(layout::CorrectionJournal::Rule rule, std::string scope) {
  layout::CorrectionJournal::neverCorrect(rule, scope, *exceptions_, nowMilliseconds());
  saveRules();
  lastResult_ = OutcomeText::neverCorrect(rule.sample, !scope.empty());
  setRejected(std::nullopt, std::nullopt, {});
  refreshMenu();
}

}  // namespace morvelt::app

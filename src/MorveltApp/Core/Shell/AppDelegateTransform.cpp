// The transform chord: a menu of transformations of the selected text pops up at the caret
// (or at the pointer when the caret cannot be found), each entry with a preview of its result;
// the chosen result is typed over the selection. A transformation is no correction: it cannot
// be undone with the undo chord, and it ends the pending correction.

#include "KeyTapCore/ApplyPlan.h"
#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "MorveltApp/Core/Libraries/TransformMenuView.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {
namespace {

using Kind = CorrectionHUDModel::Kind;

// The kinds of a chain's steps, for the log (their patterns and separators are the user's).
std::vector<CaseWord> stepsOf(const transform::TransformChain& chain) {
  std::vector<CaseWord> steps;
  for (const auto& step : chain.steps) {
    if (const auto* builtin = std::get_if<transform::TransformStep::Builtin>(&step.payload)) {
      steps.push_back({transform::rawValue(builtin->recipe)});
      continue;
    }
    switch (step.stepCase()) {
      case transform::TransformStep::Case::builtin: steps.push_back({"builtin"}); break;
      case transform::TransformStep::Case::replace: steps.push_back({"replace"}); break;
      case transform::TransformStep::Case::split: steps.push_back({"split"}); break;
      case transform::TransformStep::Case::join: steps.push_back({"join"}); break;
    }
  }
  return steps;
}

}  // namespace

void AppDelegate::transformSelection() {
  const auto refuse = [this](std::string status, const LogLine& line) {
    lastResult_ = std::move(status);
    CorrectionLog::write(line);
    refreshMenu();
  };
  keytap::SelectionReader* reader = selectionReader();
  if (!applier_ || reader == nullptr) {
    refuse(OutcomeText::engineNotReady(), LogLine("transform.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  const std::optional<std::string> bundleID = tracker_.current;
  const std::string scope = bundleID.value_or(std::string());
  const std::int32_t pid = tracker_.currentPID.value_or(0);
  if (pid < 1) {
    refuse(OutcomeText::noTarget(), LogLine("transform.refused", {LogField("reason", LogLiteral("noTarget"))}));
    return;
  }
  const keytap::AppPolicyBits policy = profiles_.policy(bundleID);
  if (policy.contains(keytap::AppPolicyBits::excluded)) {
    refuse(OutcomeText::excluded(appName(scope)),
           LogLine("transform.refused", {LogField("reason", LogLiteral("excluded")), LogField::app("app", pid)}));
    return;
  }
  if (policy.contains(keytap::AppPolicyBits::hintOnly)) {
    refuse(OutcomeText::hintOnly(appName(scope)),
           LogLine("transform.refused", {LogField("reason", LogLiteral("hintOnly")), LogField::app("app", pid)}));
    return;
  }
  if (secureInput_.poll()) {
    refuse(OutcomeText::secureInput(std::nullopt),
           LogLine("transform.refused", {LogField("reason", LogLiteral("secureInput"))}));
    return;
  }
  auto selection = reader->selectionSnapshot(pid, false, false, std::nullopt);
  if (!selection) {
    refuse(OutcomeText::describe(keytap::SelectionReadFailure::emptySelection),
           LogLine("transform.refused",
                   {LogField("reason", LogLiteral("unreadable")),
                    LogField("reading", CorrectionLog::word(selection.error())), LogField::app("app", pid)}));
    return;
  }
  const std::string& text = selection.value().text;

  // The menu's top left at the caret; where the caret is not known, at the pointer.
  std::optional<TransformMenuView::Point> at;
  if (caret_) {
    const CaretAnchor anchor = caret_->locate(pid, scope, statusItemAnchor());
    if (anchor.source <= CaretAnchor::Source::windowFrame) at = TransformMenuView::Point{anchor.rect.x, anchor.rect.y};
  }
  const std::string panelChord = chordFor(HotkeyID::clipboardPanel).globalDisplay();
  const auto nodes = TransformMenuModel::build(text, transformLibrary().chains(), TransformPath::selection(panelChord));
  TransformMenuView* view = env_.views.transformMenuView();
  const auto chosen = view != nullptr ? view->choose(nodes, at) : std::nullopt;
  if (!chosen) {
    refreshMenu();
    return;
  }

  // The menu had the keyboard and the focus: the result is typed once the selection is in focus
  // again, which takes the desktop a moment after the menu let go (longer when it is busy), or
  // at the limit, where the applier's own checks refuse it. The user's keys are held from the
  // moment the menu's are up until it is typed.
  holdKeysForAction();
  auto polls = std::make_shared<int>(0);
  settleTimer_ = env_.mainLoop.every(
      chordSettle, [self = weak(), option = *chosen, selection = std::move(selection).value(), pid, scope, polls] {
        auto app = self.lock();
        if (!app) return;
        keytap::SelectionReader* again = app->selectionReader();
        const bool back = again != nullptr && again->selectionStillMatches(selection);
        if (!back && ++*polls < focusReturnLimit / chordSettle) return;
        // Ending the timer drops this task and what it holds: keep copies for the typing.
        const TransformOption chosenOption = option;
        const keytap::SelectionSnapshot chosenSelection = selection;
        const std::string chosenScope = scope;
        app->settleTimer_ = {};
        const ActionHold held = app->takeHeldKeys();
        app->typeTransform(chosenOption, chosenSelection, pid, chosenScope);
      });
}

void AppDelegate::typeTransform(const TransformOption& chosen, const keytap::SelectionSnapshot& selection,
                                std::int32_t pid, const std::string& scope) {
  const auto refuse = [this](std::string status, const LogLine& line) {
    lastResult_ = std::move(status);
    CorrectionLog::write(line);
    refreshMenu();
  };
  const std::string& text = selection.text;
  if (!applier_) {
    refuse(OutcomeText::engineNotReady(), LogLine("transform.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  const TransformOutcome outcome = chosen.result ? *chosen.result : transform::TextTransform::apply(chosen.chain, text);
  const auto steps = stepsOf(chosen.chain);
  if (!outcome) {
    lastResult_ = OutcomeText::describe(outcome.error());
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    refuse(lastResult_,
           LogLine("transform.refused", {LogField("reason", LogLiteral("transform")), LogField("steps", steps),
                                         LogField("failure", outcome.error().kind), LogField::shape("text", text)}));
    return;
  }
  const std::string& result = outcome.value();
  const auto writable = keytap::writability(result);
  if (writable.kind != keytap::ReplacementWritability::Kind::writable) {
    const bool tooLong = writable.kind == keytap::ReplacementWritability::Kind::tooLong;
    lastResult_ = tooLong ? OutcomeText::resultTooLong() : OutcomeText::resultHasLineBreak();
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    refuse(lastResult_, LogLine("transform.refused", {tooLong ? LogField("reason", LogLiteral("resultTooLong"))
                                                              : LogField("reason", LogLiteral("resultHasLineBreak")),
                                                      LogField("steps", steps), LogField::shape("result", result)}));
    return;
  }
  const auto typed = applier_->replaceSelection(result, selection);
  if (!typed.applied) {
    lastResult_ = OutcomeText::describe(typed.reason);
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    refuse(lastResult_,
           LogLine("transform.refused", {LogField("reason", LogLiteral("applier")), LogField("steps", steps),
                                         LogField("applier", CorrectionLog::word(typed.reason))}));
    return;
  }
  // Nothing to undo from here on, and no word to keep from correction.
  setPending(std::nullopt);
  lastResult_ = OutcomeText::transformed(chosen.chain.name);
  CorrectionLog::write(LogLine("transform.applied", {LogField("steps", steps), LogField::shape("text", text),
                                                     LogField::shape("result", result)}));
  awaitTyped(result);
  showHUD(Kind::appliedNoUndo, text, result, "", pid, scope);
  refreshMenu();
}

}  // namespace morvelt::app

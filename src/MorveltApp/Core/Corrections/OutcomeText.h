#pragma once
// The one table of the correction actions' outcome texts: why the text applier typed nothing
// or stopped, why the text before the caret or the selection could not be read, why a
// transformation gave nothing, and the refusals of the line and of a held chord. Short
// lower-case sentences for the status line and the heads-up display (the transformation
// sentences are capitalised and end in a full stop). Pure; every text localised.

#include <optional>
#include <string>
#include <string_view>

#include "KeyTapCore/ApplyPlan.h"
#include "KeyTapCore/PlanWalker.h"
#include "KeyTapCore/SelectionReader.h"
#include "KeyTapCore/TextApplier.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class OutcomeText final {
 public:
  OutcomeText() = delete;

  // The text applier's refusal.
  [[nodiscard]] static std::string describe(const keytap::RefusalReason& reason);
  // The replacement could not be planned as key events.
  [[nodiscard]] static std::string describe(const keytap::PlanError& error);
  // Typing stopped after the selecting keys went out.
  [[nodiscard]] static std::string describeStop(keytap::PostInterruption interruption);
  // The text before the caret could not be read in the application named `app`.
  [[nodiscard]] static std::string describe(keytap::CaretReadFailure failure, std::string_view app);
  [[nodiscard]] static std::string describe(keytap::SelectionReadFailure failure);
  [[nodiscard]] static std::string describe(const transform::TransformFailure& failure);

  // The line to the caret is refused; `chord` is the convert chord as shown ("Ctrl+Alt+L").
  [[nodiscard]] static std::string lineTooLong(std::string_view chord);
  [[nodiscard]] static std::string lineHasComposedCharacters(std::string_view chord);

  // A chord whose keys were still held when its wait ran out.
  [[nodiscard]] static std::string chordStillHeld();
  // Paste-next while the clipboard module is off or not running.
  [[nodiscard]] static std::string clipboardNotWorking();

  // Whether a refusal may have left part of the text selected in the application: the typing
  // stopped after the selecting keys went out, or the application in front could not be
  // confirmed. The user is then shown the refusal at the caret, not only in the menu.
  [[nodiscard]] static bool mayLeaveSelection(const keytap::RefusalReason& reason) noexcept;

  // MARK: Why an action did not start
  [[nodiscard]] static std::string engineNotReady();
  [[nodiscard]] static std::string noTarget();
  // `app` is the application's display name.
  [[nodiscard]] static std::string excluded(std::string_view app);
  [[nodiscard]] static std::string hintOnly(std::string_view app);
  // Secure keyboard entry: the holder's name, an empty name (another application), or no
  // holder known.
  [[nodiscard]] static std::string secureInput(const std::optional<std::string>& holder);
  [[nodiscard]] static std::string suggestionExpired();
  [[nodiscard]] static std::string noActiveLayout();
  // Nothing to change: the user's own rule kept it, or nothing looked wrong (`forced`: the
  // convert action's wording).
  [[nodiscard]] static std::string unchanged(bool userRule, bool forced);
  // The display name of an application without an id.
  [[nodiscard]] static std::string thisApplication();

  // MARK: What an action did
  // "corrected 3 words · Ctrl+Alt+Z to undo".
  [[nodiscard]] static std::string correctedWords(long long count, std::string_view undoChord);
  // "corrected “привіт” · Ctrl+Alt+Z to undo"; `excerpt` is already cut for display.
  [[nodiscard]] static std::string correctedWord(std::string_view excerpt, std::string_view undoChord);
  // "offering “привіт ” · Ctrl+Alt+K to correct".
  [[nodiscard]] static std::string offering(std::string_view excerpt, std::string_view correctChord);
  [[nodiscard]] static std::string transformed(std::string_view chain);
  [[nodiscard]] static std::string resultTooLong();
  [[nodiscard]] static std::string resultHasLineBreak();

  // MARK: Undo and never-correct
  [[nodiscard]] static std::string nothingToUndo();
  [[nodiscard]] static std::string undoWrongApplication();
  [[nodiscard]] static std::string undoTooLate();
  [[nodiscard]] static std::string undoTextChanged();
  // "undo — " and the text applier's refusal.
  [[nodiscard]] static std::string undoRefused(const keytap::RefusalReason& reason);
  // After a successful undo: forced, a third undo of a word with a rule, another undo of a word
  // with a rule, a correction without a single rule.
  [[nodiscard]] static std::string undone(bool forced, bool hasRule, bool offered);
  [[nodiscard]] static std::string unknownApplication();
  // "«ghbdsn» — never correct here" (`here`), or "… — never correct anywhere".
  [[nodiscard]] static std::string neverCorrect(std::string_view sample, bool here);
};

}  // namespace morvelt::app

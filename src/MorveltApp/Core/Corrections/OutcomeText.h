#pragma once
// The one table of the correction actions' outcome texts: why the text applier typed nothing
// or stopped, why the text before the caret or the selection could not be read, why a
// transformation gave nothing, and the refusals of the line and of a held chord. Short
// lower-case sentences for the status line and the heads-up display (the transformation
// sentences are capitalised and end in a full stop). Pure; every text localised.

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
};

}  // namespace morvelt::app

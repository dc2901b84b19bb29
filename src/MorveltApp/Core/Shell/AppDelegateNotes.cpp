// Feedback at the caret for the paste queue and snippets. The heads-up display draws it at the
// target's caret once the display is made with the global hot keys; until then the status line
// carries the text, so no note is lost.

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {

void AppDelegate::showHUD(CorrectionHUDModel::Kind /*kind*/, std::string_view before, std::string_view after,
                          const std::string& message, std::int32_t /*pid*/, std::string_view /*bundleID*/) {
  std::string line = message;
  if (line.empty() && !after.empty()) line = std::string(before) + " → " + std::string(after);
  if (line.empty()) return;
  lastResult_ = std::move(line);
  refreshMenu();
}

}  // namespace morvelt::app

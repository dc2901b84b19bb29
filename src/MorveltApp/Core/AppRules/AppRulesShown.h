#pragma once
// What the App Rules window's rows were built from.

#include <vector>

#include "MorveltApp/Core/AppRules/AppRuleRow.h"

namespace morvelt::app {

struct AppRulesShown {
  std::vector<AppRuleRow> rows;
  // Clipboard history runs, so "Keep copied text" can change.
  bool captureAvailable = false;
  friend bool operator==(const AppRulesShown&, const AppRulesShown&) = default;
};

}  // namespace morvelt::app

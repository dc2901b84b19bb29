#pragma once
// What the selection corrector was built from: the layouts in order, the keyboard type, the
// level and the layouts the user switched off. A rebuild with an equal recipe keeps the
// corrector.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace morvelt::app {

struct CorrectorRecipe {
  std::vector<std::string> ids;
  std::uint32_t keyboardType = 0;
  std::string level;
  std::set<std::string> excluded;
  friend bool operator==(const CorrectorRecipe&, const CorrectorRecipe&) = default;
};

}  // namespace morvelt::app

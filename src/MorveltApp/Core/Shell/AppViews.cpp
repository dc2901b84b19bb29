#include "MorveltApp/Core/Shell/AppViews.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::app {

double AppViews::menuTextWidth(std::string_view text) {
  return 7.0 * static_cast<double>(unicode::graphemeCount(text));
}

std::vector<double> AppViews::menuTextAdvances(std::string_view text) {
  // The characters first: measuring one may walk characters too.
  const auto characters = unicode::graphemes(text);
  std::vector<double> advances;
  advances.reserve(characters.size());
  double sum = 0;
  for (const auto character : characters) {
    sum += menuTextWidth(character);
    advances.push_back(sum);
  }
  return advances;
}

}  // namespace morvelt::app

#include "MorveltApp/Core/History/PanelRow.h"

namespace morvelt::app {

std::string PanelRow::cutTitle(std::string_view title) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // A code point starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
    if (points == titleLimit) return std::string(title.substr(0, i));
    ++points;
  }
  return std::string(title);
}

}  // namespace morvelt::app

#include "MorveltApp/Core/Shell/AppViews.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::app {

double AppViews::menuTextWidth(std::string_view text) {
  return 7.0 * static_cast<double>(unicode::graphemeCount(text));
}

}  // namespace morvelt::app

/*
 * Shrinks the wanted size to the visible frame first, then places and clamps the origin using that
 * reduced size.
 */
#include "MorveltApp/Core/History/PanelPlacement.h"

#include <algorithm>

namespace morvelt::app {

ScreenRect PanelPlacement::frame(double width, double height, const ScreenRect& visible, double m) noexcept {
  ScreenRect out;
  out.width = std::min(width, visible.width - 2 * m);
  out.x = visible.x + visible.width / 2 - out.width / 2;
  out.x = std::min(out.x, visible.maxX() - m - out.width);
  out.x = std::max(out.x, visible.x + m);
  out.height = std::min(height, visible.height - 2 * m);
  out.y = visible.maxY() - 0.22 * visible.height - out.height;
  out.y = std::min(out.y, visible.maxY() - m - out.height);
  // For a visible frame at y 0, 1000 high, a 900-high panel gets -120, raised here to 8.
  out.y = std::max(out.y, visible.y + m);
  return out;
}

}  // namespace morvelt::app

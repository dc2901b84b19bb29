/*
 * Computes plate frames by stateless arithmetic on rectangles whose y grows upward. place tries
 * below the caret, then above, clamps to the visible frame, and last moves the plate under the
 * housing if they overlap.
 */
#include "MorveltApp/Core/Hud/HUDGeometry.h"

#include <algorithm>

namespace morvelt::app {
namespace {

bool intersects(const ScreenRect& a, const ScreenRect& b) noexcept {
  if (a.isEmpty() || b.isEmpty()) return false;
  return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

}  // namespace

ScreenRect HUDGeometry::place(Size hud, const ScreenRect& caret, const ScreenRect& visible,
                              const std::optional<ScreenRect>& notch) noexcept {
  double x = caret.x + caret.width / 2 - hud.width / 2;
  double y = caret.y - caretGap - hud.height;
  // y is the plate's lower edge. With the caret at y 30, height 36 and visible.y 0, 30 - 6 - 36 =
  // -12 is under 8, so the plate goes above.
  if (y < visible.y + screenMargin) y = caret.maxY() + caretGap;
  const double minX = visible.x + screenMargin;
  // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
  // allow; a plate too wide starts at the left margin.
  x = std::clamp(x, minX, std::max(minX, visible.maxX() - screenMargin - hud.width));
  const double minY = visible.y + screenMargin;
  y = std::clamp(y, minY, std::max(minY, visible.maxY() - screenMargin - hud.height));
  ScreenRect frame{x, y, hud.width, hud.height};
  if (notch && intersects(frame, *notch)) frame.y = notch->y - screenMargin - hud.height;
  return frame;
}

std::optional<ScreenRect> HUDGeometry::notch(const std::optional<ScreenRect>& left,
                                             const std::optional<ScreenRect>& right) noexcept {
  if (!left || !right || !(right->x > left->maxX())) return std::nullopt;
  return ScreenRect{left->maxX(), left->y, right->x - left->maxX(), left->height};
}

ScreenRect HUDGeometry::toBottomLeft(const ScreenRect& r, double primaryMaxY) noexcept {
  // With primaryMaxY 800, a top-left y of 100 and height 20 give 680.
  return ScreenRect{r.x, primaryMaxY - (r.y + r.height), r.width, r.height};
}

}  // namespace morvelt::app

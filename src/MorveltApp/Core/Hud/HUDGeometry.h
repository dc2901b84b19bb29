#pragma once
// Where a heads-up display plate goes, in bottom-left screen coordinates: centred under the
// caret with a gap of 6, above it when there is no room below, kept 8 inside the screen's
// visible frame and clear of a camera housing at the top of the screen.

#include <optional>

#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

struct HUDGeometry {
  static constexpr double caretGap = 6;
  static constexpr double screenMargin = 8;

  struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

  // The plate's frame for its size, the caret rectangle, the screen's visible frame and the
  // optional housing rectangle.
  [[nodiscard]] static ScreenRect place(Size hud, const ScreenRect& caret, const ScreenRect& visibleFrame,
                                        const std::optional<ScreenRect>& notch) noexcept;
  // The housing between a screen's two top areas beside it, when both exist and leave a gap.
  [[nodiscard]] static std::optional<ScreenRect> notch(const std::optional<ScreenRect>& left,
                                                       const std::optional<ScreenRect>& right) noexcept;
  // A rectangle measured from the top left of the primary screen in bottom-left coordinates.
  [[nodiscard]] static ScreenRect toBottomLeft(const ScreenRect& topLeft, double primaryMaxY) noexcept;
};

}  // namespace morvelt::app

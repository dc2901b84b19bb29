#pragma once
// The look of a floating surface under the display options: how opaque its fill is, how wide
// its border, and whether the border is drawn in the text colour (strong) or the line colour.

namespace morvelt::app {

struct SurfaceStyle {
  double backgroundAlpha = 1.0;
  double borderWidth = 1.0;
  bool borderIsStrong = false;

  // Cards: always opaque; a strong border of 2 with increase contrast, else 1.
  [[nodiscard]] static SurfaceStyle card(bool reduceTransparency, bool increaseContrast) noexcept;
  // The heads-up display: 0.96 opaque (1.0 with reduce transparency); border as for cards.
  [[nodiscard]] static SurfaceStyle hud(bool reduceTransparency, bool increaseContrast) noexcept;

  friend bool operator==(const SurfaceStyle&, const SurfaceStyle&) = default;
};

}  // namespace morvelt::app

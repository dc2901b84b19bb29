#pragma once
// A colour in sRGB with alpha, each component from 0 to 1, and the appearance a colour is
// resolved for.

namespace morvelt::app {

struct InkColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // The same colour with another alpha.
  [[nodiscard]] constexpr InkColor withAlpha(double a) const noexcept { return InkColor{red, green, blue, a}; }
  friend bool operator==(const InkColor&, const InkColor&) = default;
};

// What a colour depends on: the dark scheme and increased contrast.
struct InkAppearance {
  bool dark = false;
  bool increaseContrast = false;
  friend bool operator==(const InkAppearance&, const InkAppearance&) = default;
};

}  // namespace morvelt::app

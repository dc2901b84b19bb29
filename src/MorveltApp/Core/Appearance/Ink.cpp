/*
 * Turns an appearance into concrete sRGB colours by choosing between fixed light and dark values,
 * keeping no state between calls. Derived roles call a base role or a system colour and replace
 * its alpha, so changing that one colour changes each tint built on it. A translucent result has
 * to go through over before contrast, because luminance ignores alpha.
 */
#include "MorveltApp/Core/Appearance/Ink.h"

#include <algorithm>
#include <cmath>

namespace morvelt::app {
namespace {

constexpr InkColor black{0, 0, 0, 1};
constexpr InkColor white{1, 1, 1, 1};

// The system colours behind the tints, light and dark variants.
InkColor systemGreen(InkAppearance a) {
  return a.dark ? InkColor{0.188, 0.820, 0.345, 1} : InkColor{0.204, 0.780, 0.349, 1};
}
InkColor systemRed(InkAppearance a) { return a.dark ? InkColor{1.0, 0.271, 0.227, 1} : InkColor{1.0, 0.231, 0.188, 1}; }
InkColor systemOrange(InkAppearance a) {
  return a.dark ? InkColor{1.0, 0.624, 0.039, 1} : InkColor{1.0, 0.584, 0.0, 1};
}

// Undoes the sRGB transfer curve, straight near black and a power curve above it: 0.5 becomes
// about 0.214.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(InkColor c) { return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue); }

}  // namespace

InkColor Ink::text(InkAppearance a) noexcept {
  return (a.dark ? white : black).withAlpha(a.increaseContrast ? 1.0 : 0.85);
}

InkColor Ink::muted(InkAppearance a) noexcept {
  if (a.increaseContrast) return (a.dark ? white : black).withAlpha(0.75);
  return a.dark ? white.withAlpha(0.6) : black.withAlpha(0.6);
}

InkColor Ink::surface(InkAppearance a) noexcept { return a.dark ? InkColor{0.118, 0.118, 0.118, 1} : white; }

InkColor Ink::line(InkAppearance a) noexcept {
  return (a.dark ? white : black).withAlpha(a.increaseContrast ? 0.3 : (a.dark ? 0.16 : 0.1));
}

InkColor Ink::accent(InkAppearance a) noexcept {
  return a.dark ? InkColor{0.639, 0.749, 0.545, 1} : InkColor{0.369, 0.439, 0.306, 1};
}

InkColor Ink::fieldTint(InkAppearance a) noexcept { return accent(a).withAlpha(0.25); }
InkColor Ink::warningTint(InkAppearance a) noexcept { return systemOrange(a).withAlpha(0.3); }
InkColor Ink::addedTint(InkAppearance a) noexcept { return systemGreen(a).withAlpha(0.18); }
InkColor Ink::removedTint(InkAppearance a) noexcept { return systemRed(a).withAlpha(0.18); }
InkColor Ink::addedMark(InkAppearance a) noexcept { return systemGreen(a).withAlpha(0.45); }
InkColor Ink::removedMark(InkAppearance a) noexcept { return systemRed(a).withAlpha(0.45); }
// withAlpha replaces the 0.85 or 1.0 that text set rather than multiplying it, so increased
// contrast leaves this colour unchanged.
InkColor Ink::dim(InkAppearance a) noexcept { return text(a).withAlpha(0.62); }

InkColor Ink::over(InkColor top, InkColor background) noexcept {
  // An alpha outside 0 to 1 would push the mix past both colours. Black at 0.1 over white gives
  // 0.9 in each channel.
  const double t = std::clamp(top.alpha, 0.0, 1.0);
  return InkColor{top.red * t + background.red * (1 - t), top.green * t + background.green * (1 - t),
                  top.blue * t + background.blue * (1 - t), 1};
}

double Ink::contrast(InkColor a, InkColor b) noexcept {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Lighter over darker, so argument order does not matter; 0.05 keeps the divisor above zero.
  // White and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace morvelt::app

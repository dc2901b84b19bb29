/*
 * Maps the display options to a fill alpha and a border; card leaves its transparency argument
 * unnamed because its fill is opaque either way.
 */
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"

namespace morvelt::app {

SurfaceStyle SurfaceStyle::card(bool /*reduceTransparency*/, bool increaseContrast) noexcept {
  return SurfaceStyle{1.0, increaseContrast ? 2.0 : 1.0, increaseContrast};
}

SurfaceStyle SurfaceStyle::hud(bool reduceTransparency, bool increaseContrast) noexcept {
  return SurfaceStyle{reduceTransparency ? 1.0 : 0.96, increaseContrast ? 2.0 : 1.0, increaseContrast};
}

}  // namespace morvelt::app

#pragma once
// A screen as the heads-up display places against it, in bottom-left screen coordinates: its
// frame, the part not taken by panels (the visible frame), and the areas left and right of a
// camera housing at its top when it has one (never on X11 screens).

#include <optional>

#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

struct HUDScreen {
  ScreenRect frame;
  ScreenRect visibleFrame;
  std::optional<ScreenRect> auxiliaryTopLeft;
  std::optional<ScreenRect> auxiliaryTopRight;
  friend bool operator==(const HUDScreen&, const HUDScreen&) = default;
};

}  // namespace morvelt::app

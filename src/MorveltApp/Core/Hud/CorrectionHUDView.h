#pragma once
// The heads-up display's window as the controller drives it: a frameless, always-on-top panel
// that never takes the keyboard focus, made anew for every plate, placed in bottom-left screen
// coordinates (the Qt view flips them), clicks passing through it while it ignores the mouse.
// It also names the screens and follows the pointer while a plate shows. Main thread only;
// InMemoryCorrectionHUDView records what it was asked to do.

#include <functional>
#include <vector>

#include "MorveltApp/Core/Appearance/InkColor.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Core/Hud/HUDGeometry.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"
#include "MorveltApp/Core/Hud/HUDScreen.h"
#include "Platform/Base/Registration.h"
#include "Platform/Base/ScreenPoint.h"

namespace morvelt::app {

class CorrectionHUDView {
 public:
  virtual ~CorrectionHUDView() = default;
  // The plate's fitting size for these lines and style.
  [[nodiscard]] virtual HUDGeometry::Size fittingSize(const HUDPlate& plate, const SurfaceStyle& style) = 0;
  // Replaces any panel by a new one with the plate, at `frame`, in front of every window,
  // without activating; it ignores the mouse until told otherwise.
  virtual void show(const HUDPlate& plate, const SurfaceStyle& style, InkAppearance appearance,
                    const ScreenRect& frame) = 0;
  // Orders the panel out and forgets it; nothing when none shows.
  virtual void hide() = 0;
  [[nodiscard]] virtual bool isVisible() const = 0;
  // Whether clicks pass through the panel to the window under it.
  virtual void setIgnoresMouse(bool ignores) = 0;
  // The screens, the main one first; empty without any.
  [[nodiscard]] virtual std::vector<HUDScreen> screens() const = 0;
  // Calls `moved` with the pointer's position (screen coordinates) whenever it moves, on the
  // main thread, until the handle is dropped.
  virtual Registration watchPointer(std::function<void(ScreenPoint)> moved) = 0;
};

}  // namespace morvelt::app

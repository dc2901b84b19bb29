#include "Platform/Linux/Desktop/FrontWindow.h"

namespace morvelt::linux_desktop {

FrontWindow::Kind FrontWindow::of(const Facts& facts) noexcept {
  if (facts.windowManagersOwn) return Kind::none;
  // Without a window manager no window carries WM_STATE: the top-level window with the focus is
  // the application's.
  if (facts.windowManagerRuns && !facts.managed) return Kind::none;
  return facts.desktopType ? Kind::desktopPart : Kind::application;
}

}  // namespace morvelt::linux_desktop

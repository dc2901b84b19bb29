#pragma once
// What the window in front is to the user, from what the X server says of it: an application's
// window, one of the desktop's own (a panel, the desktop's icons, a notification: in front for a
// moment, no application to set rules for), or no application's at all. A window manager's own
// windows are the last: the window it names as its own (_NET_SUPPORTING_WM_CHECK) and every
// window of its process (with no window in front it gives the keyboard's focus to one of them).
// So is a window it does not manage (no WM_STATE) while one runs.

#include <cstdint>

namespace morvelt::linux_desktop {

struct FrontWindow {
  enum class Kind : std::uint8_t { application, desktopPart, none };

  struct Facts {
    // A window manager names its check window (and that window names itself).
    bool windowManagerRuns = false;
    // The window manager manages the window: it carries WM_STATE, or the window manager named
    // it the active window.
    bool managed = false;
    // The window manager's check window, or a window of the window manager's process.
    bool windowManagersOwn = false;
    // _NET_WM_WINDOW_TYPE dock, desktop or notification (`WindowApplication::partOfDesktop`).
    bool desktopType = false;
  };

  [[nodiscard]] static Kind of(const Facts& facts) noexcept;
};

}  // namespace morvelt::linux_desktop

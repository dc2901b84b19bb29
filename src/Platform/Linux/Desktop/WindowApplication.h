#pragma once
// The application an X window belongs to, by what the window says of it: GTK's application id,
// KDE's desktop file, else its WM_CLASS class, else its instance; and whether the window is the
// desktop's own rather than an application's.

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <utility>

namespace morvelt::x11 {
class X11Connection;
}

namespace morvelt::linux_desktop {

struct WindowApplication {
  // The atoms of the properties read, interned once by the caller.
  struct Atoms {
    xcb_atom_t gtkApplicationID = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    // The window types of the desktop's own windows: dock, desktop, notification.
    xcb_atom_t desktopTypes[3] = {XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE};
    static Atoms of(x11::X11Connection& connection);
  };

  // The window's application id; `windowClass` is its WM_CLASS (instance, class) as read. Nothing
  // when the window names none.
  static std::optional<std::string> id(x11::X11Connection& connection, xcb_window_t window, const Atoms& atoms,
                                       const std::optional<std::pair<std::string, std::string>>& windowClass);
  // Whether the window is the desktop's own (_NET_WM_WINDOW_TYPE dock, desktop or notification: a
  // panel, a tray, the desktop's icons), not an application's.
  static bool partOfDesktop(x11::X11Connection& connection, xcb_window_t window, const Atoms& atoms);
};

}  // namespace morvelt::linux_desktop

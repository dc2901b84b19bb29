#include "Platform/Linux/Desktop/WindowApplication.h"

#include <algorithm>
#include <iterator>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

WindowApplication::Atoms WindowApplication::Atoms::of(x11::X11Connection& connection) {
  return {connection.atom("_GTK_APPLICATION_ID"),
          connection.atom("_KDE_NET_WM_DESKTOP_FILE"),
          connection.atom("_NET_WM_WINDOW_TYPE"),
          {connection.atom("_NET_WM_WINDOW_TYPE_DOCK"), connection.atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
           connection.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")}};
}

bool WindowApplication::partOfDesktop(x11::X11Connection& connection, xcb_window_t window, const Atoms& atoms) {
  if (atoms.windowType == XCB_ATOM_NONE) return false;
  for (const auto type : connection.cardinals(window, atoms.windowType, XCB_ATOM_ATOM)) {
    if (std::find(std::begin(atoms.desktopTypes), std::end(atoms.desktopTypes), type) != std::end(atoms.desktopTypes)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> WindowApplication::id(
    x11::X11Connection& connection, xcb_window_t window, const Atoms& atoms,
    const std::optional<std::pair<std::string, std::string>>& windowClass) {
  if (auto gtk = connection.text(window, atoms.gtkApplicationID); gtk && !gtk->empty()) return gtk;
  if (auto desktop = connection.text(window, atoms.kdeDesktopFile); desktop && !desktop->empty()) return desktop;
  if (windowClass && !windowClass->second.empty()) return windowClass->second;
  if (windowClass && !windowClass->first.empty()) return windowClass->first;
  return std::nullopt;
}

}  // namespace morvelt::linux_desktop

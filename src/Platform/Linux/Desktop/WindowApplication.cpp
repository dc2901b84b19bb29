#include "Platform/Linux/Desktop/WindowApplication.h"

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

WindowApplication::Atoms WindowApplication::Atoms::of(x11::X11Connection& connection) {
  return {connection.atom("_GTK_APPLICATION_ID"), connection.atom("_KDE_NET_WM_DESKTOP_FILE")};
}

std::optional<std::string> WindowApplication::id(x11::X11Connection& connection, xcb_window_t window,
                                                 const Atoms& atoms,
                                                 const std::optional<std::pair<std::string, std::string>>& windowClass) {
  if (auto gtk = connection.text(window, atoms.gtkApplicationID); gtk && !gtk->empty()) return gtk;
  if (auto desktop = connection.text(window, atoms.kdeDesktopFile); desktop && !desktop->empty()) return desktop;
  if (windowClass && !windowClass->second.empty()) return windowClass->second;
  if (windowClass && !windowClass->first.empty()) return windowClass->first;
  return std::nullopt;
}

}  // namespace morvelt::linux_desktop

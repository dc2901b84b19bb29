#pragma once
// The process behind an X window: the local client's process id the server knows
// (X-Resource), else the _NET_WM_PID the client published, in the order the caller trusts them.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace morvelt::x11 {
class X11Connection;
}

namespace morvelt::linux_desktop {

struct ClientProcess {
  ClientProcess() = delete;

  // The process id the X server knows for the client that made the window (X-Resource 1.2);
  // nothing for a remote client or a server without the extension.
  static std::optional<std::int32_t> fromResource(xcb_connection_t* connection, xcb_window_t window);
  // The window's _NET_WM_PID, then X-Resource; or X-Resource first when `serverFirst` (a
  // client's hidden windows often carry no _NET_WM_PID).
  static std::optional<std::int32_t> of(x11::X11Connection& connection, xcb_window_t window, xcb_atom_t netWmPid,
                                        bool serverFirst = false);
};

}  // namespace morvelt::linux_desktop

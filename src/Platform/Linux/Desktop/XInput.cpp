#include "Platform/Linux/Desktop/XInput.h"

#include <xcb/xinput.h>

namespace morvelt::linux_desktop {

bool hasXInput22(x11::X11Connection& connection) {
  xcb_connection_t* c = connection.get();
  const auto version =
      makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  return version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
}

}  // namespace morvelt::linux_desktop

/*
 * Finds a window's process id from two sources, the X server's own record and the property on the
 * window, and turns to the second when the first gives nothing.
 */
#include "Platform/Linux/Desktop/ClientProcess.h"

#include <xcb/res.h>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

std::optional<std::int32_t> ClientProcess::fromResource(xcb_connection_t* connection, xcb_window_t window) {
  xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  const auto reply = makeUniqueCPtr(
      xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &wanted), nullptr));
  // A request that fails, as on a server without X-Resource, gives a null reply and so no process
  // id.
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
    const auto& [client, valueBytes] = *it.data;
    // The length is in bytes and is checked before the value is read as a 32-bit number; a shorter
    // entry is passed over.
    if ((client.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && valueBytes >= sizeof(std::uint32_t)) {
      return static_cast<std::int32_t>(*xcb_res_client_id_value_value(it.data));
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> ClientProcess::of(x11::X11Connection& connection, xcb_window_t window, xcb_atom_t netWmPid,
                                              bool serverFirst) {
  if (serverFirst) {
    if (auto pid = fromResource(connection.get(), window)) return pid;
  }
  if (auto pid = connection.cardinal(window, netWmPid)) return static_cast<std::int32_t>(*pid);
  if (!serverFirst) return fromResource(connection.get(), window);
  return std::nullopt;
}

}  // namespace morvelt::linux_desktop

/*
 * Asks the X server for the compositing selection's atom and then for its owner, waiting for each
 * reply; a missing application, connection or reply counts as no compositor.
 */
#include "MorveltApp/Ui/Common/X11Compositor.h"

#include <QGuiApplication>

#include <string_view>

#include <xcb/xcb.h>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::ui {

bool X11Compositor::running() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  constexpr std::string_view name = "_NET_WM_CM_S0";
  // The 1 asks for an existing atom only: if no client has created the name, the answer is none
  // and the owner need not be asked.
  const auto atomReply =
      makeUniqueCPtr(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.data()), nullptr));
  if (!atomReply || atomReply->atom == XCB_ATOM_NONE) return false;
  const auto ownerReply =
      makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomReply->atom), nullptr));
  return ownerReply && ownerReply->owner != XCB_WINDOW_NONE;
}

}  // namespace morvelt::ui

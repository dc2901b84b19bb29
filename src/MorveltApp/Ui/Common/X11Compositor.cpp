#include "MorveltApp/Ui/Common/X11Compositor.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace morvelt::ui {

bool X11Compositor::running() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  constexpr std::string_view name = "_NET_WM_CM_S0";
  auto atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.data()), nullptr);
  if (atomReply == nullptr) return false;
  const xcb_atom_t atom = atomReply->atom;
  std::free(atomReply);
  if (atom == XCB_ATOM_NONE) return false;
  auto ownerReply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
  if (ownerReply == nullptr) return false;
  const bool owned = ownerReply->owner != XCB_WINDOW_NONE;
  std::free(ownerReply);
  return owned;
}

}  // namespace morvelt::ui

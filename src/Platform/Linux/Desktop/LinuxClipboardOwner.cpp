#include "Platform/Linux/Desktop/LinuxClipboardOwner.h"

#include <xcb/xcb.h>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/Desktop/ClientProcess.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

std::unique_ptr<LinuxClipboardOwner> LinuxClipboardOwner::open(const std::optional<std::string>& display) {
  auto connection = x11::X11Connection::open(x11::displayName(display));
  if (!connection) return nullptr;
  return std::unique_ptr<LinuxClipboardOwner>(new LinuxClipboardOwner(std::move(connection)));
}

LinuxClipboardOwner::LinuxClipboardOwner(std::unique_ptr<x11::X11Connection> connection)
    : connection_(std::move(connection)) {
  clipboardAtom_ = connection_->atom("CLIPBOARD");
  pidAtom_ = connection_->atom("_NET_WM_PID");
}

LinuxClipboardOwner::~LinuxClipboardOwner() = default;

std::optional<std::int32_t> LinuxClipboardOwner::ownerPID() const {
  std::lock_guard lock(mutex_);
  if (connection_->broken()) return std::nullopt;
  xcb_connection_t* c = connection_->get();
  const auto owner =
      makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboardAtom_), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  // The owner is often a hidden window without properties: the server's word first.
  return ClientProcess::of(*connection_, owner->owner, pidAtom_, /*serverFirst=*/true);
}

}  // namespace morvelt::linux_desktop

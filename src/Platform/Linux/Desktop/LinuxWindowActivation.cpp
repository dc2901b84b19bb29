#include "Platform/Linux/Desktop/LinuxWindowActivation.h"

#include <poll.h>

#include <mutex>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

using Clock = std::chrono::steady_clock;

struct LinuxWindowActivation::Impl {
  std::mutex mutex;
  std::unique_ptr<x11::X11Connection> connection;
  xcb_atom_t activeWindow = 0, clientList = 0, clientListStacking = 0, wmPID = 0;

  std::optional<std::int32_t> pidOf(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    const auto pid = connection->cardinals(window, wmPID, XCB_ATOM_CARDINAL);
    if (pid.empty()) return std::nullopt;
    return static_cast<std::int32_t>(pid[0]);
  }

  xcb_window_t active() {
    const auto windows = connection->cardinals(connection->root(), activeWindow, XCB_ATOM_WINDOW);
    return windows.empty() ? xcb_window_t{XCB_WINDOW_NONE} : windows[0];
  }

  // The application's top-most managed window.
  xcb_window_t windowOf(std::int32_t pid) {
    auto stacking = connection->cardinals(connection->root(), clientListStacking, XCB_ATOM_WINDOW);
    if (stacking.empty()) stacking = connection->cardinals(connection->root(), clientList, XCB_ATOM_WINDOW);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      if (pidOf(*it) == pid) return *it;
    }
    return XCB_WINDOW_NONE;
  }
};

std::unique_ptr<LinuxWindowActivation> LinuxWindowActivation::open(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  // An empty name means $DISPLAY.
  impl->connection = x11::X11Connection::open(display.empty() ? x11::displayName(std::nullopt) : display);
  if (!impl->connection) return nullptr;
  x11::X11Connection& c = *impl->connection;
  impl->activeWindow = c.atom("_NET_ACTIVE_WINDOW");
  impl->clientList = c.atom("_NET_CLIENT_LIST");
  impl->clientListStacking = c.atom("_NET_CLIENT_LIST_STACKING");
  impl->wmPID = c.atom("_NET_WM_PID");
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c.get(), c.root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c.get());
  return std::unique_ptr<LinuxWindowActivation>(new LinuxWindowActivation(std::move(impl)));
}

LinuxWindowActivation::LinuxWindowActivation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LinuxWindowActivation::~LinuxWindowActivation() = default;

std::optional<std::int32_t> LinuxWindowActivation::activePID() {
  std::lock_guard lock(impl_->mutex);
  return impl_->pidOf(impl_->active());
}

bool LinuxWindowActivation::activate(std::int32_t pid, std::chrono::milliseconds timeout) {
  std::lock_guard lock(impl_->mutex);
  xcb_connection_t* c = impl_->connection->get();
  if (impl_->connection->broken() || pid <= 0) return false;
  while (makeUniqueCPtr(xcb_poll_for_event(c))) {
  }
  if (impl_->pidOf(impl_->active()) == pid) return true;
  const xcb_window_t window = impl_->windowOf(pid);
  if (window == XCB_WINDOW_NONE) return false;

  // Asked as a pager or task switcher would: the user chose the window.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = impl_->activeWindow;
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = impl_->active();
  xcb_send_event(c, 0, impl_->connection->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  const auto deadline = Clock::now() + timeout;
  const int fd = xcb_get_file_descriptor(c);
  // The property is read with round trips, during which later notifications are read off the
  // socket into xcb's queue, where poll() cannot see them: take those before sleeping.
  UniqueCPtr<xcb_generic_event_t> queued;
  while (true) {
    bool changed = false;
    for (auto ev = queued ? std::move(queued) : makeUniqueCPtr(xcb_poll_for_event(c)); ev;
         ev = makeUniqueCPtr(xcb_poll_for_event(c))) {
      if ((ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(ev.get())->atom == impl_->activeWindow) {
        changed = true;
      }
    }
    if (changed && impl_->pidOf(impl_->active()) == pid) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || impl_->connection->broken()) return impl_->pidOf(impl_->active()) == pid;
    queued = makeUniqueCPtr(xcb_poll_for_queued_event(c));
    if (queued) continue;
    pollfd pfd{fd, POLLIN, 0};
    (void)::poll(&pfd, 1, static_cast<int>(left));
  }
}

}  // namespace morvelt::linux_desktop

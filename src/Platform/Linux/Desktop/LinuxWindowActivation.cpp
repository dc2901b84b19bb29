#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Session/WindowActivation.h"

namespace morvelt {
namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                      nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

struct LinuxWindowActivation::Impl {
  std::mutex mutex;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t activeWindow = 0, clientList = 0, clientListStacking = 0, wmPID = 0;

  ~Impl() {
    if (c) xcb_disconnect(c);
  }

  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 65536), nullptr);
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  std::optional<std::int32_t> pidOf(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    const auto pid = cardinals(window, wmPID, XCB_ATOM_CARDINAL);
    if (pid.empty()) return std::nullopt;
    return static_cast<std::int32_t>(pid[0]);
  }

  xcb_window_t active() {
    const auto windows = cardinals(root, activeWindow, XCB_ATOM_WINDOW);
    return windows.empty() ? xcb_window_t{XCB_WINDOW_NONE} : windows[0];
  }

  // The application's top-most managed window.
  xcb_window_t windowOf(std::int32_t pid) {
    auto stacking = cardinals(root, clientListStacking, XCB_ATOM_WINDOW);
    if (stacking.empty()) stacking = cardinals(root, clientList, XCB_ATOM_WINDOW);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      if (pidOf(*it) == pid) return *it;
    }
    return XCB_WINDOW_NONE;
  }
};

std::unique_ptr<LinuxWindowActivation> LinuxWindowActivation::open(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  impl->c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (xcb_connection_has_error(impl->c)) return nullptr;
  impl->root = xcb_setup_roots_iterator(xcb_get_setup(impl->c)).data->root;
  impl->activeWindow = intern(impl->c, "_NET_ACTIVE_WINDOW");
  impl->clientList = intern(impl->c, "_NET_CLIENT_LIST");
  impl->clientListStacking = intern(impl->c, "_NET_CLIENT_LIST_STACKING");
  impl->wmPID = intern(impl->c, "_NET_WM_PID");
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(impl->c, impl->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(impl->c);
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
  xcb_connection_t* c = impl_->c;
  if (xcb_connection_has_error(c) || pid <= 0) return false;
  while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) std::free(ev);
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
  xcb_send_event(c, 0, impl_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  const auto deadline = Clock::now() + timeout;
  const int fd = xcb_get_file_descriptor(c);
  // The property is read with round trips, during which later notifications are read off the
  // socket into xcb's queue, where poll() cannot see them: take those before sleeping.
  xcb_generic_event_t* queued = nullptr;
  while (true) {
    bool changed = false;
    for (xcb_generic_event_t* ev = queued != nullptr ? queued : xcb_poll_for_event(c); ev != nullptr;
         ev = xcb_poll_for_event(c)) {
      if ((ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == impl_->activeWindow) {
        changed = true;
      }
      std::free(ev);
    }
    queued = nullptr;
    if (changed && impl_->pidOf(impl_->active()) == pid) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || xcb_connection_has_error(c)) return impl_->pidOf(impl_->active()) == pid;
    queued = xcb_poll_for_queued_event(c);
    if (queued != nullptr) continue;
    pollfd pfd{fd, POLLIN, 0};
    (void)::poll(&pfd, 1, static_cast<int>(left));
  }
}

}  // namespace morvelt

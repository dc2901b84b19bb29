#include "LayoutXkb/XkbLayoutNotificationCenter.h"

#include <poll.h>
#include <unistd.h>

#include "LayoutCore/LayoutCatalog.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::xkb {
namespace {

// How long a burst of keyboard events (setxkbmap sends several) is gathered before posting.
constexpr int kSettleMilliseconds = 30;

struct Pending {
  bool everything = false;
  bool activeOnly = false;
};

}  // namespace

struct XkbLayoutNotificationCenter::Connection {
  std::unique_ptr<x11::XcbKeyboard> keyboard;
};

XkbLayoutNotificationCenter::XkbLayoutNotificationCenter(std::optional<std::string> display)
    : connection_(std::make_unique<Connection>()) {
  connection_->keyboard = x11::XcbKeyboard::connect(x11::displayName(display));
  if (!connection_->keyboard) return;
  x11::XcbKeyboard& kb = *connection_->keyboard;

  constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                   XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                     XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                     XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                     XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  constexpr std::uint16_t groupParts = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                                       XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_connection_t* c = kb.connection();
  if (!x11::selectXkbEvents(c, static_cast<xcb_xkb_device_spec_t>(kb.deviceID()), events, mapParts, groupParts, true)) {
    connection_->keyboard.reset();
    return;
  }
  // The rules names change with the configuration (setxkbmap writes them on the root window).
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, kb.root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  if (!wake_.open()) {
    connection_->keyboard.reset();
    return;
  }
  watcher_ = std::thread([this] { watch(); });
}

XkbLayoutNotificationCenter::~XkbLayoutNotificationCenter() {
  if (watcher_.joinable()) {
    wake_.wake();
    watcher_.join();
  }
}

NotificationCenter::Subscription XkbLayoutNotificationCenter::observe(std::string name,
                                                                      std::function<void()> callback) {
  return dispatch_.observe(std::move(name), std::move(callback));
}

void XkbLayoutNotificationCenter::watch() {
  x11::XcbKeyboard& kb = *connection_->keyboard;
  xcb_connection_t* c = kb.connection();
  const int xfd = xcb_get_file_descriptor(c);
  Pending pending;
  std::optional<x11::XkbRulesNames> rulesNames = kb.rulesNames();
  const auto take = [&](UniqueCPtr<xcb_generic_event_t> event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == kb.firstXkbEvent()) {
      const auto* notice = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event.get());
      // The server tells of every keyboard's keymap, whatever keyboard was asked about: another
      // master keyboard's (the program's own, made whenever it types) is not the desktop's.
      if (notice->deviceID != kb.deviceID()) return;
      const std::uint8_t xkbType = notice->xkbType;
      if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) pending.everything = true;
      if (xkbType == XCB_XKB_STATE_NOTIFY) {
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get());
        if ((state->changed & XCB_XKB_STATE_PART_GROUP_STATE) != 0) pending.activeOnly = true;
      }
    } else if (type == XCB_PROPERTY_NOTIFY) {
      // Only a new value: adding a keyboard makes the server write its default there, which the
      // program that added it puts back at once.
      if (reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->atom == kb.rulesNamesAtom()) {
        auto names = kb.rulesNames();
        if (names != rulesNames) {
          rulesNames = std::move(names);
          pending.everything = true;
        }
      }
    }
  };
  for (;;) {
    // A reply awaited on this connection by another thread can pull events off the socket
    // into xcb's queue; take those first, or poll() would sleep past them.
    while (auto event = makeUniqueCPtr(xcb_poll_for_queued_event(c))) take(std::move(event));
    const bool waiting = pending.everything || pending.activeOnly;
    pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, waiting ? kSettleMilliseconds : -1);
    if (ready < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) return;
    while (auto event = makeUniqueCPtr(xcb_poll_for_event(c))) take(std::move(event));
    if (xcb_connection_has_error(c) != 0) return;  // the server went away
    if (ready == 0 && waiting) {
      // The burst is over: a keymap change covers a group change too.
      const bool everything = pending.everything;
      pending = {};
      dispatch_.post(everything ? layout::LayoutCatalog::enabledSourcesChangedNotification
                                : layout::LayoutCatalog::selectedSourceChangedNotification);
    }
  }
}

}  // namespace morvelt::xkb

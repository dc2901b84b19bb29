#pragma once
// The keyboard side of one X connection: the XKB extension, the core keyboard, the rules
// names, the server's keymap and the current group.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbXkb.h"
#include "Platform/Linux/X11/XkbRulesNames.h"

namespace morvelt::x11 {

using XkbKeymapPtr = UniqueCPtr<xkb_keymap, xkb_keymap_unref>;

// The XKB extension as set up on a connection: the first of its event codes and the core
// keyboard's device.
struct XkbExtension {
  std::uint8_t firstEvent = 0;
  std::int32_t deviceID = -1;
};
// Sets up XKB on the connection; nothing when the server lacks it.
std::optional<XkbExtension> setUpXkb(xcb_connection_t* c);

// The server's keymap of a keyboard device, compiled by libxkbcommon; null on failure.
XkbKeymapPtr serverKeymap(xcb_connection_t* c, std::int32_t deviceID);

// The XKB state of a keyboard (the core keyboard by default); null when the server gives none.
UniqueCPtr<xcb_xkb_get_state_reply_t> xkbState(xcb_connection_t* c,
                                               xcb_xkb_device_spec_t device = XCB_XKB_ID_USE_CORE_KBD);

// Tells every client the core keyboard's state again, as it is: a modifier latched and let go of
// again, one in effect already where there is one, else one no key is bound to (one or two round
// trips, then two requests). Qt 5
// applications start their keyboard state afresh whenever the core keyboard takes its keys from
// another of its keyboards (the server tells them of a new keyboard) and learn the locks and the
// group again only from the next change of state; without one the user's keys came without Caps
// Lock and in the first group. Nothing to tell while no modifier is in effect and no group is
// locked.
void restateCoreKeyboard(xcb_connection_t* c);

// Asks for XKB notifications of a keyboard: the `events` (XCB_XKB_EVENT_TYPE_...), new
// keyboards when their keycodes change, map changes of `mapParts` and state changes of
// `stateParts`. With `check`, waits for the server's answer: true when it took the request.
bool selectXkbEvents(xcb_connection_t* c, xcb_xkb_device_spec_t device, std::uint16_t events, std::uint16_t mapParts,
                     std::uint16_t stateParts, bool check = false);

class XcbKeyboard {
 public:
  // Connects to the display and sets up XKB; nothing when either fails.
  static std::unique_ptr<XcbKeyboard> connect(const std::string& display);

  [[nodiscard]] bool broken() const { return connection_->broken(); }
  // The rules names on the root window, or nothing when the property is absent.
  [[nodiscard]] std::optional<XkbRulesNames> rulesNames() { return XkbRulesNames::read(*connection_, rulesNamesAtom_); }
  // The server's keymap of the core keyboard.
  [[nodiscard]] XkbKeymapPtr keymap() { return serverKeymap(connection(), deviceID_); }
  // The effective group of the core keyboard.
  [[nodiscard]] std::optional<std::uint32_t> currentGroup();
  // Locks a group (what a layout switch does).
  bool lockGroup(std::uint32_t group);

  [[nodiscard]] xcb_connection_t* connection() const noexcept { return connection_->get(); }
  [[nodiscard]] xcb_window_t root() const noexcept { return connection_->root(); }
  [[nodiscard]] std::int32_t deviceID() const noexcept { return deviceID_; }
  [[nodiscard]] std::uint8_t firstXkbEvent() const noexcept { return firstXkbEvent_; }
  [[nodiscard]] xcb_atom_t rulesNamesAtom() const noexcept { return rulesNamesAtom_; }

 private:
  explicit XcbKeyboard(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {}
  std::unique_ptr<X11Connection> connection_;
  std::int32_t deviceID_ = -1;
  std::uint8_t firstXkbEvent_ = 0;
  xcb_atom_t rulesNamesAtom_ = XCB_ATOM_NONE;
};

}  // namespace morvelt::x11

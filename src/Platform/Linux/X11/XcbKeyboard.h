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
#include "Platform/Linux/X11/XkbRulesNames.h"

namespace morvelt::x11 {

class XcbKeyboard {
 public:
  using Keymap = UniqueCPtr<xkb_keymap, xkb_keymap_unref>;

  // Connects to the display and sets up XKB; nothing when either fails.
  static std::unique_ptr<XcbKeyboard> connect(const std::string& display);

  [[nodiscard]] bool broken() const { return connection_->broken(); }
  // The rules names on the root window, or nothing when the property is absent.
  [[nodiscard]] std::optional<XkbRulesNames> rulesNames() { return XkbRulesNames::read(*connection_, rulesNamesAtom_); }
  // The server's keymap of the core keyboard.
  [[nodiscard]] Keymap keymap();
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

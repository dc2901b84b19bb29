#pragma once
// The keyboard side of one X connection (internal to the Linux keyboard classes): the XKB
// extension, the core keyboard, the rules names and the current group.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "Platform/KeyboardConfiguration.h"
#include "Platform/X11Connection.h"
#include "Platform/XkbLayoutDecoder.h"

namespace morvelt::keyboard {

// The rules names on the connection's root window, or nothing when the property is absent.
std::optional<KeyboardConfiguration> readRulesNames(x11::X11Connection& connection, xcb_atom_t rulesNamesAtom);

class XcbKeyboard {
 public:
  // Connects to the display and sets up XKB; nothing when either fails.
  static std::unique_ptr<XcbKeyboard> connect(const std::string& display);

  [[nodiscard]] bool broken() const { return connection_->broken(); }
  // The rules names on the root window, or nothing when the property is absent.
  [[nodiscard]] std::optional<KeyboardConfiguration> rulesNames() { return readRulesNames(*connection_, rulesNamesAtom_); }
  // The server's keymap of the core keyboard.
  [[nodiscard]] std::optional<XkbKeymap> keymap();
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
  explicit XcbKeyboard(std::unique_ptr<x11::X11Connection> connection) : connection_(std::move(connection)) {}
  std::unique_ptr<x11::X11Connection> connection_;
  std::int32_t deviceID_ = -1;
  std::uint8_t firstXkbEvent_ = 0;
  xcb_atom_t rulesNamesAtom_ = XCB_ATOM_NONE;
};

}  // namespace morvelt::keyboard

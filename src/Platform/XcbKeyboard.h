#pragma once
// The keyboard side of one X connection (internal to the Linux keyboard classes): the XKB
// extension, the core keyboard, the rules names and the current group.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "Platform/KeyboardConfiguration.h"
#include "Platform/XkbLayoutDecoder.h"

namespace morvelt::keyboard {

class XcbKeyboard {
 public:
  // Connects to the display and sets up XKB; nothing when either fails.
  static std::unique_ptr<XcbKeyboard> connect(const std::string& display);
  ~XcbKeyboard();
  XcbKeyboard(const XcbKeyboard&) = delete;
  XcbKeyboard& operator=(const XcbKeyboard&) = delete;

  [[nodiscard]] bool broken() const;
  // The rules names on the root window, or nothing when the property is absent.
  [[nodiscard]] std::optional<KeyboardConfiguration> rulesNames();
  // The server's keymap of the core keyboard.
  [[nodiscard]] std::optional<XkbKeymap> keymap();
  // The effective group of the core keyboard.
  [[nodiscard]] std::optional<std::uint32_t> currentGroup();
  // Locks a group (what a layout switch does).
  bool lockGroup(std::uint32_t group);

  [[nodiscard]] xcb_connection_t* connection() const noexcept { return connection_; }
  [[nodiscard]] xcb_window_t root() const noexcept { return root_; }
  [[nodiscard]] std::int32_t deviceID() const noexcept { return deviceID_; }
  [[nodiscard]] std::uint8_t firstXkbEvent() const noexcept { return firstXkbEvent_; }
  [[nodiscard]] xcb_atom_t rulesNamesAtom() const noexcept { return rulesNamesAtom_; }

 private:
  XcbKeyboard() = default;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::int32_t deviceID_ = -1;
  std::uint8_t firstXkbEvent_ = 0;
  xcb_atom_t rulesNamesAtom_ = XCB_ATOM_NONE;
};

}  // namespace morvelt::keyboard

#pragma once
// One xcb connection to an X server with the few helpers the Linux desktop classes share
// (internal to them): the root window, atoms, window properties and extension checks.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

namespace morvelt::x11 {

// The display to use: the given one, else $DISPLAY; empty when there is none.
std::string displayName(const std::optional<std::string>& display);

// The server's core keyboard mapping: `perKey` keysyms (NoSymbol where a level has none) for
// each keycode from `first` on.
struct KeyboardMapping {
  std::uint8_t first = 0;
  std::size_t perKey = 0;
  std::vector<xcb_keysym_t> keysyms;

  [[nodiscard]] std::size_t keyCount() const noexcept { return perKey == 0 ? 0 : keysyms.size() / perKey; }
  [[nodiscard]] std::uint8_t keycode(std::size_t index) const noexcept {
    return static_cast<std::uint8_t>(first + index);
  }
  [[nodiscard]] std::span<const xcb_keysym_t> symbols(std::size_t index) const noexcept {
    return std::span<const xcb_keysym_t>(keysyms).subspan(index * perKey, perKey);
  }
};

// Reads the mapping of every keycode the server has; nothing when it does not answer.
std::optional<KeyboardMapping> keyboardMapping(xcb_connection_t* c);

class X11Connection {
 public:
  // Connects; nothing when the display is empty or cannot be reached.
  static std::unique_ptr<X11Connection> open(const std::string& display);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  [[nodiscard]] xcb_connection_t* get() const noexcept { return connection_; }
  [[nodiscard]] xcb_window_t root() const noexcept { return root_; }
  [[nodiscard]] bool broken() const noexcept;
  [[nodiscard]] int fileDescriptor() const noexcept;

  // The atom of a name (created when missing); XCB_ATOM_NONE on failure.
  xcb_atom_t atom(std::string_view name);
  // The major opcode of an extension, when the server has it.
  std::optional<std::uint8_t> extensionOpcode(std::string_view name);

  // A window property's raw bytes and type, or nothing when it is absent or the window is gone.
  struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
  };
  std::optional<Property> property(xcb_window_t window, xcb_atom_t name, std::uint32_t maxBytes = 65536);
  // A 32-bit property's first value (a window, a CARDINAL).
  std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t name);
  // A text property (STRING or UTF8_STRING), as UTF-8 (Latin-1 STRING converted).
  std::optional<std::string> text(xcb_window_t window, xcb_atom_t name);
  // WM_CLASS as its instance and class parts.
  std::optional<std::pair<std::string, std::string>> windowClass(xcb_window_t window);

 private:
  X11Connection() = default;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace morvelt::x11

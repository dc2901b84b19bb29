#pragma once
// The X server's core keyboard mapping: which keysyms each keycode carries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <xcb/xcb.h>

namespace morvelt::x11 {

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

}  // namespace morvelt::x11

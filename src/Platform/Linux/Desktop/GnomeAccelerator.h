#pragma once
// The accelerator strings of the GNOME desktop's keybinding settings ("<Super>Left",
// "<Primary><Alt>t", "<Shift><Super>s") as chords: the key by its position on a US keyboard
// (virtual key code) and the modifiers in the hot-key manager's mask (Super is Command, Ctrl
// and Primary are Control, Alt is Option). Keys the program cannot take as a chord (media
// keys, Print) and modifiers it does not map (Hyper, Meta) give nothing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvelt::linux_desktop {

struct GnomeAccelerator {
  std::uint16_t keyCode = 0;
  std::uint32_t carbonModifiers = 0;

  // Nothing for an empty or "disabled" binding and for what the program cannot map.
  [[nodiscard]] static std::optional<GnomeAccelerator> parse(std::string_view accelerator);
  // The virtual key code of a key name ("a", "space", "Page_Up", "F11", "Above_Tab").
  [[nodiscard]] static std::optional<std::uint16_t> keyCodeOf(std::string_view keyName);

  friend constexpr bool operator==(const GnomeAccelerator&, const GnomeAccelerator&) = default;
};

}  // namespace morvelt::linux_desktop

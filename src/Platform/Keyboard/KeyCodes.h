#pragma once
// Key codes of the two vocabularies, kept apart by type: X11/XKB keycodes (evdev code + 8)
// as the X server reports them, and the virtual key codes (key positions as the Mac
// keyboard numbers them) that the engines speak. The same number means different keys in
// the two: X keycode 53 is the X key, virtual key code 53 is Escape.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvelt::keyboard {

// The caret keys the program's typing steps and selects with.
inline constexpr std::uint16_t vkLeftArrow = 0x7B;
inline constexpr std::uint16_t vkRightArrow = 0x7C;

// An X11/XKB keycode.
enum class XKeycode : std::uint32_t {};

// Offset between Linux evdev key codes and X keycodes.
inline constexpr std::uint32_t evdevOffset = 8;

constexpr XKeycode fromEvdev(std::uint32_t evdevCode) noexcept { return XKeycode{evdevCode + evdevOffset}; }
constexpr std::uint32_t rawValue(XKeycode code) noexcept { return static_cast<std::uint32_t>(code); }

// One physical key in both vocabularies.
struct KeyPosition {
  std::uint32_t evdevCode;
  std::uint16_t virtualKeyCode;
  std::string_view name;  // the key as a US keyboard labels it, for diagnostics

  [[nodiscard]] constexpr XKeycode xKeycode() const noexcept { return fromEvdev(evdevCode); }
};

// Every key the two vocabularies share: the character keys, space, the editing and caret
// keys, the modifiers (Super is Command, Alt is Option), F1 to F20 and the keypad.
std::span<const KeyPosition> keyPositions() noexcept;

// The virtual key code of the key at an X keycode's position, or nothing.
std::optional<std::uint16_t> virtualKeyCode(XKeycode code) noexcept;

// The X keycode of the key at a virtual key code's position, or nothing.
std::optional<XKeycode> xKeycode(std::uint16_t virtualKeyCode) noexcept;

}  // namespace morvelt::keyboard

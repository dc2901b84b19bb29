#pragma once
// One key chord: a virtual key code (a key position, whatever the layout) and a modifier mask
// in the hot-key manager's encoding (Command 0x100, Shift 0x200, Option 0x800, Control 0x1000).
// Bits beyond the four modifiers pass through and take part in equality.
//
// Shown three ways: the glyphs "⌃⌥⇧⌘K"; the global chord as Linux names it, where Command is
// Super, Control is Ctrl and Option is Alt ("Ctrl+Alt+K", "Shift+Super+V"); and the chord inside
// the program's own windows, where Command is Ctrl and Control is Super ("Ctrl+↩").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json_fwd.hpp>

#include "MorveltApp/Core/Log/LogRender.h"

namespace morvelt::app {

struct HotkeyBinding {
  static constexpr std::uint32_t command = 0x100;
  static constexpr std::uint32_t shift = 0x200;
  static constexpr std::uint32_t option = 0x800;
  static constexpr std::uint32_t control = 0x1000;
  // The four modifier bits together.
  static constexpr std::uint32_t modifierMask = 0x1B00;

  std::uint16_t keyCode = 0;
  std::uint32_t carbonModifiers = 0;

  constexpr HotkeyBinding() = default;
  // Both fields unchanged; whether the chord can be used is judged elsewhere.
  constexpr HotkeyBinding(std::uint16_t key, std::uint32_t modifiers) : keyCode(key), carbonModifiers(modifiers) {}

  // The glyphs ⌃ ⌥ ⇧ ⌘ of the modifiers present, in that order, then the key's name ("?" for a
  // key outside the table): "⌃⌥K", "⇧⌘Space".
  [[nodiscard]] std::string display() const;
  // The global chord as registered on Linux: "Ctrl+Alt+K", "Shift+Super+V".
  [[nodiscard]] std::string globalDisplay() const;
  // The chord inside the program's windows: "Ctrl+↩" for Command-Return, "Super+T" for Control-T.
  [[nodiscard]] std::string windowDisplay() const;
  // The modifiers as event modifier flags (Control 0x40000, Option 0x80000, Shift 0x20000,
  // Command 0x100000); other bits are dropped.
  [[nodiscard]] std::uint32_t cocoaModifiers() const noexcept;

  // The US ANSI key caps by virtual key code: 74 keys (letters, digits, punctuation, Space,
  // editing and arrow keys, F1 to F12).
  [[nodiscard]] static const std::map<std::uint16_t, std::string_view>& ansi();
  // The key cap's name at a key code, or "?".
  [[nodiscard]] static std::string_view keyName(std::uint16_t keyCode);

  // {"keyCode": 40, "carbonModifiers": 6144}; nothing when either member is missing, not a
  // whole number or outside its field's range.
  [[nodiscard]] static std::optional<HotkeyBinding> fromJson(const nlohmann::json& j) noexcept;

  friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;

  friend auto logMembers(const HotkeyBinding& b) {
    return std::tuple{LogMember{"keyCode", b.keyCode}, LogMember{"carbonModifiers", b.carbonModifiers}};
  }
};

// Decoding throws nlohmann::json::exception on a missing member, a value that is not a whole
// number or one outside the field's unsigned range.
void to_json(nlohmann::json& j, const HotkeyBinding& binding);
void from_json(const nlohmann::json& j, HotkeyBinding& binding);

}  // namespace morvelt::app

template <>
struct std::hash<morvelt::app::HotkeyBinding> {
  std::size_t operator()(const morvelt::app::HotkeyBinding& binding) const noexcept;
};

#pragma once
// One physical key press in the engine's vocabulary: a virtual key code (the key's
// position, as the Mac keyboard numbers it) and the key-layout modifier byte.

#include <compare>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::layout {

struct KeyStroke {
  static constexpr std::uint8_t shiftBit = 0x02;
  static constexpr std::uint8_t capsLockBit = 0x04;

  std::uint16_t keyCode = 0;
  std::uint8_t modState = 0;

  [[nodiscard]] constexpr bool isShifted() const noexcept { return (modState & shiftBit) != 0; }
  // The key of this stroke in a layout's forward table: keyCode << 8 | modState.
  [[nodiscard]] constexpr std::uint32_t lookupKey() const noexcept {
    return (static_cast<std::uint32_t>(keyCode) << 8) | modState;
  }

  friend constexpr bool operator==(const KeyStroke&, const KeyStroke&) = default;
  friend constexpr auto operator<=>(const KeyStroke&, const KeyStroke&) = default;
};

// JSON: {"keyCode": n, "modState": n}; both members are required.
void to_json(nlohmann::json& j, const KeyStroke& stroke);
void from_json(const nlohmann::json& j, KeyStroke& stroke);

}  // namespace morvelt::layout

template <>
struct std::hash<morvelt::layout::KeyStroke> {
  std::size_t operator()(const morvelt::layout::KeyStroke& k) const noexcept { return k.lookupKey(); }
};

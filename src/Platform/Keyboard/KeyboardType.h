#pragma once
// The physical keyboard type that key events and layout tables carry, and the XKB keyboard
// models it comes from.

#include <cstdint>
#include <string_view>

namespace morvelt::keyboard {

// The physical keyboard type stamped on key events and decoded tables, from the XKB keyboard
// model. The numbers are this program's own: 40 ANSI (pc101, pc104), 42 JIS (jp106), 41 ISO
// (pc105 and every other model).
inline constexpr std::uint32_t ansiKeyboardType = 40;
inline constexpr std::uint32_t isoKeyboardType = 41;
inline constexpr std::uint32_t jisKeyboardType = 42;
std::uint32_t keyboardTypeForModel(std::string_view model) noexcept;

// The model used when none is configured.
inline constexpr std::string_view defaultKeyboardModel = "pc105";

}  // namespace morvelt::keyboard

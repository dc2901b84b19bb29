#pragma once
// The keyboard-layout input sources the engine knows, and the language each one types.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "LayoutCore/LanguageTag.h"

namespace morvelt::layout::InputSourceID {

inline constexpr std::string_view ukrainianModern = "com.apple.keylayout.Ukrainian-PC";
inline constexpr std::string_view ukrainianLegacy = "com.apple.keylayout.Ukrainian";
inline constexpr std::string_view ukrainianQWERTY = "com.apple.keylayout.Ukrainian-QWERTY";
inline constexpr std::string_view russianPC = "com.apple.keylayout.RussianWin";
inline constexpr std::string_view russianMac = "com.apple.keylayout.Russian";
inline constexpr std::string_view russianPhonetic = "com.apple.keylayout.Russian-Phonetic";
inline constexpr std::string_view belarusian = "com.apple.keylayout.Byelorussian";
inline constexpr std::string_view us = "com.apple.keylayout.US";
inline constexpr std::string_view abc = "com.apple.keylayout.ABC";

// The language of one of the eight modelled layouts (exact match), or nothing.
std::optional<LanguageTag> language(std::string_view identifier) noexcept;

// All nine known identifiers (the eight modelled ones and the Belarusian layout).
const std::set<std::string, std::less<>>& known();

// Preference order wherever layouts are ranked or ties are broken: US, ABC, RussianWin,
// Ukrainian-PC, Russian, Ukrainian, Russian-Phonetic, Ukrainian-QWERTY rank 0 to 7,
// every other identifier 8.
int preferenceRank(std::string_view identifier) noexcept;

// A total order by preference rank, then identifier in ascending order.
bool preferredBefore(std::string_view a, std::string_view b) noexcept;

}  // namespace morvelt::layout::InputSourceID

#pragma once
// The apostrophes people type, and their one canonical form: U+02BC MODIFIER LETTER
// APOSTROPHE, the apostrophe of Ukrainian orthography. Every comparison of texts in the
// engine goes through `normalise`.

#include <array>
#include <string>
#include <string_view>

namespace morvelt::layout::Apostrophe {

inline constexpr std::string_view canonical = "\u02BC";
// U+02BC, U+0027, U+2019, U+2018, U+0060, U+00B4, in this order.
inline constexpr std::array<std::string_view, 6> ordered{"\u02BC", "'", "\u2019", "\u2018", "`", "\u00B4"};

// Whether one character (a grapheme cluster) is one of the six apostrophes.
[[nodiscard]] bool isVariant(std::string_view character) noexcept;
// Whether the text holds a character that `normalise` would change.
[[nodiscard]] bool needsNormalising(std::string_view text) noexcept;
// Every apostrophe character becomes U+02BC; an apostrophe carrying a combining mark is a
// different character and stays. A text without apostrophes comes back as it was.
[[nodiscard]] std::string normalise(std::string_view text);
// Appends the normalised form of `text` to `out` (no work beyond the copy when nothing changes).
void appendNormalised(std::string& out, std::string_view text);

}  // namespace morvelt::layout::Apostrophe

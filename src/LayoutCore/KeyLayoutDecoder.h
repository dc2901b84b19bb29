#pragma once
// Builds a LayoutTable from a layout's key translation: the forward table over the 48
// character keys in states 0, 2, 4 and 6, and the reverse table from the single-character
// outputs of states 0 and 2.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LayoutCore/LayoutTable.h"
#include "Platform/Base/Result.h"

namespace morvelt::layout::KeyLayoutDecoder {

// The 48 character keys (virtual key codes), row by row, left to right, as on an ANSI
// keyboard, with the extra key of ISO keyboards last. This order decides which key wins
// when two keys type the same character.
inline constexpr std::array<std::uint16_t, 48> keyCodes{
    50, 18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 27, 24,  // backquote, 1..9, 0, minus, equals
    12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30, 42,  // Q..P, brackets, backslash
    0,  1,  2,  3,  5,  4,  38, 40, 37, 41, 39,          // A..L, semicolon, quote
    6,  7,  8,  9,  11, 45, 46, 43, 47, 44,              // Z..M, comma, period, slash
    10,                                                  // the ISO section key
};
// The extra key of ISO keyboards, beside the left shift key.
inline constexpr std::uint16_t isoKeyCode = 10;

// Modifier states of the forward table (none, shift, caps lock, shift and caps lock) and
// of the reverse table (none, then shift).
inline constexpr std::array<std::uint8_t, 4> forwardStates{0, 2, 4, 6};
inline constexpr std::array<std::uint8_t, 2> reverseStates{0, 2};

// What one key types in one modifier state; nothing (or an empty text) when it types nothing.
using Translate = std::function<std::optional<std::string>(std::uint16_t keyCode, std::uint8_t modState)>;

// Translates every key in every forward state (192 translations) and derives the reverse
// table, which gives each character the key a typist uses for it: the keys of the main block
// before the extra ISO key (which some layouts give a character of the main block again, as
// XKB's US layout gives "<" and ">"), then unshifted before shifted, then `keyCodes` order.
// Caps-lock states and outputs of two or more characters stay forward-only.
LayoutTable build(std::string sourceID, std::uint32_t keyboardType, const Translate& translate);

// Key-layout data: a layout's key translation as bytes, what a layout source hands over for
// each installed layout. Equal layouts give byte-identical data: the entries follow
// `keyCodes` and `forwardStates` order. Format: "MVKL", version 1, then per entry the key
// code (16-bit little-endian), the modifier state, the UTF-8 length and the UTF-8 text.
std::vector<std::uint8_t> encode(const LayoutTable& table);
std::vector<std::uint8_t> encode(const Translate& translate);

struct DecodeFailure {
  enum class Kind : std::uint8_t { notKeyLayoutData = 1, truncated = 2, badText = 3, repeatedKey = 4 };
  Kind kind;
  [[nodiscard]] std::string describe() const;
};

// The table that key-layout data describes (built as `build` builds it); fails on data that
// is not well-formed key-layout data.
Result<LayoutTable, DecodeFailure> decode(std::span<const std::uint8_t> keyLayoutData, std::string sourceID,
                                          std::uint32_t keyboardType);

}  // namespace morvelt::layout::KeyLayoutDecoder

#pragma once
// Scalar-level scanning helpers for the recipes and the chain runner. Internal to TextTransform.
//
// Line breaks, tabs and the other control characters always stand alone as user-perceived
// characters (a carriage return and line feed pair counts as one), so cutting at them scalar
// by scalar gives the same pieces as cutting character by character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::transform::detail {

// U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c) noexcept;
// The tab and every space separator (general category Zs).
bool isHorizontalSpace(char32_t c) noexcept;
// Horizontal white space and line breaks together.
bool isSpaceOrLineBreak(char32_t c) noexcept;

// Decodes the scalar ending at `end` and moves `end` to its start.
char32_t decodePrevious(std::string_view text, std::size_t& end) noexcept;

// The text without leading and trailing scalars that match.
template <class Pred>
std::string_view trim(std::string_view text, Pred&& matches);

// The pieces between scalars that match, in order; empty pieces included.
template <class Pred>
std::vector<std::string_view> cutAt(std::string_view text, Pred&& isSeparator);

// The pieces between non-overlapping occurrences of a literal separator, found from the left.
std::vector<std::string_view> cutAtLiteral(std::string_view text, std::string_view separator);

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator);
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// Every carriage return followed by a line feed becomes a line feed.
std::string crlfToLf(std::string_view text);

// The text's lines (cut at every line break), trimmed of horizontal white space, the empty ones
// dropped, joined by the separator; empty when no line is left.
std::string joinedLines(std::string_view text, std::string_view separator);

// The text, its carriage return and line feed pairs made line feeds, cut at a literal separator;
// the pieces trimmed of white space and line breaks, the empty ones dropped, one per line; empty
// when no piece is left.
std::string splitIntoLines(std::string_view text, std::string_view separator);

}  // namespace morvelt::transform::detail

#include "TextTransform/TextScan.inl"

#pragma once
// Scalar-level scanning helpers for the recipes and the chain runner. Internal to TextTransform.
//
// Line breaks, tabs and the other control characters always stand alone as user-perceived
// characters (a carriage return and line feed pair counts as one), so cutting at them scalar
// by scalar gives the same pieces as cutting character by character.

#include <cstddef>
#include <optional>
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

// Calls `visit` with each piece between scalars that match, in order; empty pieces included.
// The walks below keep no list of pieces, so their memory does not grow with the text.
template <class Pred, class Visit>
void forEachPiece(std::string_view text, Pred&& isSeparator, Visit&& visit);

// Calls `visit` with each piece between non-overlapping occurrences of a literal separator,
// found from the left; empty pieces included.
template <class Visit>
void forEachLiteralPiece(std::string_view text, std::string_view separator, Visit&& visit);

// The pieces between scalars that match, in order; empty pieces included.
template <class Pred>
std::vector<std::string_view> cutAt(std::string_view text, Pred&& isSeparator);

// Parts joined by a separator, appended as they come; it stops growing once the text passes a
// limit, so a long separator between many short parts cannot take memory without end.
class BoundedJoin {
 public:
  BoundedJoin(std::string_view separator, std::size_t limitBytes) : separator_(separator), limit_(limitBytes) {}
  // Appends the part, after the separator unless it is the first; false (and nothing more is
  // kept) once the text has passed the limit.
  bool add(std::string_view part);
  [[nodiscard]] bool tooLong() const noexcept { return tooLong_; }
  [[nodiscard]] bool empty() const noexcept { return parts_ == 0; }
  // The joined text; nothing when it passed the limit.
  [[nodiscard]] std::optional<std::string> take() &&;

 private:
  std::string_view separator_;
  std::size_t limit_;
  std::string text_;
  std::size_t parts_ = 0;
  bool tooLong_ = false;
};

// Every carriage return followed by a line feed becomes a line feed.
std::string crlfToLf(std::string_view text);

// The text's lines (cut at every line break), trimmed of horizontal white space, the empty ones
// dropped, joined by the separator; empty when no line is left; nothing when the result would
// pass `limitBytes`.
std::optional<std::string> joinedLines(std::string_view text, std::string_view separator, std::size_t limitBytes);

// The text, its carriage return and line feed pairs made line feeds, cut at a literal separator;
// the pieces trimmed of white space and line breaks, the empty ones dropped, one per line; empty
// when no piece is left; nothing when the result would pass `limitBytes`.
std::optional<std::string> splitIntoLines(std::string_view text, std::string_view separator, std::size_t limitBytes);

}  // namespace morvelt::transform::detail

#include "TextTransform/TextScan.inl"

#pragma once
// Cuts a stretch of text into the pieces the selection corrector judges: whitespace-separated
// spans, and the words inside a span. Text typed in the wrong layout does not look like words
// to an ordinary word breaker (a Cyrillic word typed on the US layout carries commas,
// semicolons or brackets where the Cyrillic layout has letters), so the words of the Unicode
// word-boundary rules are widened over the characters that some layout turns into letters,
// and words written with a hyphen are joined.
//
// Positions are byte offsets into the UTF-8 text that fall on character (grapheme cluster)
// boundaries; ranges are half-open and only meaningful against the text that produced them.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/CharacterSet.h"

namespace morvelt::layout {

struct TextRange {
  std::size_t lowerBound = 0;
  std::size_t upperBound = 0;

  [[nodiscard]] constexpr std::size_t length() const noexcept { return upperBound - lowerBound; }
  [[nodiscard]] constexpr bool isEmpty() const noexcept { return upperBound == lowerBound; }
  [[nodiscard]] constexpr bool contains(std::size_t position) const noexcept {
    return lowerBound <= position && position < upperBound;
  }
  // The bytes of the range in `text` (which must be the text that produced it).
  [[nodiscard]] std::string_view of(std::string_view text) const noexcept {
    return text.substr(lowerBound, upperBound - lowerBound);
  }

  friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TextRange& r) {
    return os << '[' << r.lowerBound << ',' << r.upperBound << ')';
  }
};

// A part of a text: its range and a view of its characters in that text.
struct TextPart {
  TextRange range;
  std::string_view text;

  // The part of `whole` in `range`.
  [[nodiscard]] static TextPart of(std::string_view whole, TextRange range) noexcept {
    return {range, range.of(whole)};
  }
  friend bool operator==(const TextPart& a, const TextPart& b) noexcept {
    return a.range == b.range && a.text == b.text;
  }
  friend std::ostream& operator<<(std::ostream& os, const TextPart& p) {
    return os << p.range << " \"" << p.text << '"';
  }
};

// A range of a text with its characters, copied.
struct Span {
  TextRange range;
  std::string text;

  friend bool operator==(const Span&, const Span&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Span& s) { return os << s.range << " \"" << s.text << '"'; }
};

namespace Tokenizer {

// Every maximal run of characters that are not whitespace, in text order.
[[nodiscard]] std::vector<Span> spans(std::string_view text);

// The words inside `range` of `text`, in ascending order: the words of the Unicode word
// boundaries, widened over neighbouring `wordCharacters` (non-letters whose key types a
// letter in some layout), stand-alone runs of word characters as words of their own, and
// words joined by a single "-" or U+2011 made one. Every range lies inside `range`.
[[nodiscard]] std::vector<Span> words(std::string_view text, TextRange range, const CharacterSet& wordCharacters);

// Whether the character (judged on its first scalar) is whitespace, or a line break
// (U+000A to U+000D, U+0085, U+2028, U+2029).
[[nodiscard]] bool isWhitespace(std::string_view character) noexcept;
[[nodiscard]] bool isLineBreak(std::string_view character) noexcept;

}  // namespace Tokenizer

}  // namespace morvelt::layout

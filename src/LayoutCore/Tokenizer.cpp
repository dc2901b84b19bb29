#include "LayoutCore/Tokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Platform/Base/Unicode.h"

namespace morvelt::layout::Tokenizer {
namespace {

// One word break iterator per thread: ICU iterators are not shareable.
icu::BreakIterator& wordBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) std::abort();
    return made;
  }();
  return *iterator;
}

// The word pieces (letters, numbers, kana, ideographs: not spaces or punctuation) that the
// Unicode word-boundary rules find inside the range, as absolute ranges.
std::vector<TextRange> boundaryWords(std::string_view text, TextRange range) {
  std::vector<TextRange> out;
  const std::string_view piece = range.of(text);
  if (piece.empty()) return out;
  // The texts live on the stack: a selection of many short spans opens one per span.
  UErrorCode status = U_ZERO_ERROR;
  UText pieceText = UTEXT_INITIALIZER;
  UText* ut = utext_openUTF8(&pieceText, piece.data(), static_cast<int64_t>(piece.size()), &status);
  if (U_FAILURE(status)) return out;
  icu::BreakIterator& breaks = wordBreaks();
  breaks.setText(ut, status);
  if (U_SUCCESS(status)) {
    int32_t start = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
      if (breaks.getRuleStatus() >= UBRK_WORD_NONE_LIMIT) {
        out.push_back(
            {range.lowerBound + static_cast<std::size_t>(start), range.lowerBound + static_cast<std::size_t>(end)});
      }
    }
  }
  // Detach the iterator from the text before the text is closed.
  UErrorCode ignored = U_ZERO_ERROR;
  UText none = UTEXT_INITIALIZER;
  UText* empty = utext_openUTF8(&none, "", 0, &ignored);
  breaks.setText(empty, ignored);
  utext_close(ut);
  utext_close(empty);
  return out;
}

// The character boundaries of a range: bounds[i] is where character i starts, and the last
// entry is the range's upper bound.
struct Characters {
  std::vector<std::size_t> bounds;
  std::vector<std::string_view> text;

  Characters(std::string_view whole, TextRange range) {
    const std::string_view piece = range.of(whole);
    unicode::forEachGrapheme(piece, [&](std::string_view c) {
      bounds.push_back(range.lowerBound + static_cast<std::size_t>(c.data() - piece.data()));
      text.push_back(c);
      return true;
    });
    bounds.push_back(range.upperBound);
  }
  [[nodiscard]] std::size_t count() const noexcept { return text.size(); }
  // The index of the character that starts at `position`, or of the first one after it.
  [[nodiscard]] std::size_t index(std::size_t position) const noexcept {
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), position) - bounds.begin());
  }
};

bool isHyphen(std::string_view character) noexcept { return character == "-" || character == "\u2011"; }

}  // namespace

bool isWhitespace(std::string_view character) noexcept {
  const auto scalar = unicode::firstScalar(character);
  return scalar && unicode::isWhitespace(*scalar);
}

bool isLineBreak(std::string_view character) noexcept {
  const auto scalar = unicode::firstScalar(character);
  if (!scalar) return false;
  const char32_t c = *scalar;
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<Span> spans(std::string_view text) {
  std::vector<Span> out;
  std::size_t open = 0;
  bool isOpen = false;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    const auto position = static_cast<std::size_t>(c.data() - text.data());
    if (isWhitespace(c)) {
      if (isOpen) out.push_back({{open, position}, std::string(text.substr(open, position - open))});
      isOpen = false;
    } else if (!isOpen) {
      open = position;
      isOpen = true;
    }
    return true;
  });
  if (isOpen) out.push_back({{open, text.size()}, std::string(text.substr(open))});
  return out;
}

std::vector<Span> words(std::string_view text, TextRange range, const CharacterSet& wordCharacters) {
  range.upperBound = std::min(range.upperBound, text.size());
  range.lowerBound = std::min(range.lowerBound, range.upperBound);
  const Characters characters(text, range);
  const std::size_t n = characters.count();

  std::vector<TextRange> ranges = boundaryWords(text, range);
  if (!wordCharacters.empty()) {
    std::vector<bool> isWordCharacter(n);
    for (std::size_t i = 0; i < n; ++i) isWordCharacter[i] = wordCharacters.contains(characters.text[i]);

    // Widen each word over the word characters around it, merging words that come to touch.
    std::vector<TextRange> widened;
    for (const TextRange& word : ranges) {
      std::size_t lo = characters.index(word.lowerBound);
      std::size_t hi = characters.index(word.upperBound);
      while (lo > 0 && isWordCharacter[lo - 1]) --lo;
      while (hi < n && isWordCharacter[hi]) ++hi;
      const TextRange extended{characters.bounds[lo], characters.bounds[hi]};
      if (!widened.empty() && widened.back().upperBound >= extended.lowerBound) {
        widened.back().upperBound = std::max(widened.back().upperBound, extended.upperBound);
      } else {
        widened.push_back(extended);
      }
    }

    // Runs of word characters that no word reached are words of their own (a lone ";").
    ranges = widened;
    std::size_t next = 0;  // the first widened range that may still hold a later character
    constexpr std::size_t none = std::string_view::npos;
    std::size_t runStart = none;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t position = characters.bounds[i];
      while (next < widened.size() && widened[next].upperBound <= position) ++next;
      const bool inWord = next < widened.size() && widened[next].contains(position);
      if (!inWord && isWordCharacter[i]) {
        if (runStart == none) runStart = position;
        continue;
      }
      if (runStart != none) ranges.push_back({runStart, position});
      runStart = none;
    }
    if (runStart != none) ranges.push_back({runStart, range.upperBound});

    std::stable_sort(ranges.begin(), ranges.end(), [](const TextRange& a, const TextRange& b) {
      if (a.lowerBound != b.lowerBound) return a.lowerBound < b.lowerBound;
      return a.upperBound < b.upperBound;
    });
  }

  // Join words separated by exactly one hyphen.
  std::vector<TextRange> joined;
  for (const TextRange& r : ranges) {
    if (!joined.empty()) {
      TextRange& last = joined.back();
      const std::size_t k = characters.index(last.upperBound);
      if (k < n && characters.bounds[k] == last.upperBound && characters.bounds[k + 1] == r.lowerBound &&
          isHyphen(characters.text[k])) {
        last.upperBound = std::max(last.upperBound, r.upperBound);
        continue;
      }
    }
    joined.push_back(r);
  }

  std::vector<Span> out;
  out.reserve(joined.size());
  for (const TextRange& r : joined) out.push_back({r, std::string(r.of(text))});
  return out;
}

}  // namespace morvelt::layout::Tokenizer

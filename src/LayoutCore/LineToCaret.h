#pragma once
// The line up to the caret, for the hot-key conversion that works without a selection: the
// caret's line from its first to its last non-whitespace character, and the whitespace
// after it up to the caret. Refuses rather than guesses: an empty line, a line longer than
// may be converted, or a line that starts before the window of text that was read.

#include <cstdint>
#include <string>
#include <string_view>

#include "LayoutCore/Tokenizer.h"
#include "Platform/Base/Result.h"

namespace morvelt::layout::LineToCaret {

// The most characters (the line's text and the whitespace after it) that are converted.
inline constexpr std::int64_t maximumLength = 500;
// The length, in UTF-16 units, of the window the caller reads before the caret.
inline constexpr std::int64_t readLength = 2048;

struct Span {
  TextPart run;   // the line, first to last non-whitespace character
  TextPart tail;  // everything after the run: the whitespace before the caret

  [[nodiscard]] std::string text() const { return std::string(run.text) + std::string(tail.text); }
  friend bool operator==(const Span&, const Span&) = default;
};

enum class Refusal : std::uint8_t {
  nothingOnLine,  // the line up to the caret holds only whitespace
  tooLong,        // the line is longer than maximumLength, or starts before the window read
};

[[nodiscard]] std::string_view name(Refusal refusal) noexcept;

// `text` ends at the caret; `readReachedFieldStart` tells whether it begins at the start of
// the text field.
[[nodiscard]] Result<Span, Refusal> scan(std::string_view text, bool readReachedFieldStart);

}  // namespace morvelt::layout::LineToCaret

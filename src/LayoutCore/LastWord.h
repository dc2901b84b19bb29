#pragma once
// The last word before the caret, for the hot-key correction that works without a
// selection: the run of non-whitespace characters that ends the caret's line, and the
// whitespace after it. Refuses rather than guesses: nothing when the caret's line holds no
// word before the caret or the word is too long.

#include <cstdint>
#include <optional>
#include <string_view>

#include "LayoutCore/Tokenizer.h"

namespace morvelt::layout::LastWord {

// The most characters a last word may have.
inline constexpr std::int64_t maximumLength = 64;

struct Found {
  TextPart word;
  TextPart tail;  // the whitespace between the word and the caret; never a line break
  friend bool operator==(const Found&, const Found&) = default;
};

// `text` ends at the caret.
[[nodiscard]] std::optional<Found> scan(std::string_view text);

}  // namespace morvelt::layout::LastWord

// The SQL formatter on any text: the tokenizer, the statement test and the layout.

#include "FuzzInput.h"
#include "TextTransform/SQLFormatter.h"

using namespace morvelt;
using transform::SQLFormatter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  if (const auto tokens = SQLFormatter::tokenize(text)) {
    std::ptrdiff_t end = 0;
    for (const auto& token : *tokens) {
      fuzz::require(
          token.start >= end && token.end >= token.start && token.end <= static_cast<std::ptrdiff_t>(text.size()),
          "tokens are in order inside the text");
      end = token.end;
    }
    (void)SQLFormatter::looksLikeSQL(*tokens, text);
  }
  (void)SQLFormatter::format(text);
  return 0;
}

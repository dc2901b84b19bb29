// The tokenizer and the scans of the text before the caret, on any text: every range lies
// inside the text, in order, and names the text it holds.

#include "FuzzInput.h"
#include "LayoutCore/LastWord.h"
#include "LayoutCore/LineToCaret.h"
#include "LayoutCore/Tokenizer.h"

using namespace morvelt;

namespace {

void requirePart(std::string_view whole, const layout::TextPart& part) {
  fuzz::require(part.range.lowerBound <= part.range.upperBound && part.range.upperBound <= whole.size(),
                "a range lies inside the text");
  fuzz::require(part.range.of(whole) == part.text, "a part's text is its range of the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  // The characters whose keys type letters in the modelled layouts.
  layout::CharacterSet wordCharacters;
  for (const char* c : {"[", "]", ";", "'", ",", ".", "`", "{", "}", ":", "\"", "<", ">", "~"})
    wordCharacters.insert(c);
  std::size_t end = 0;
  for (const auto& span : layout::Tokenizer::spans(text)) {
    requirePart(text, {span.range, span.text});
    fuzz::require(span.range.lowerBound >= end, "spans are in order and apart");
    end = span.range.upperBound;
    std::size_t wordEnd = span.range.lowerBound;
    for (const auto& word : layout::Tokenizer::words(text, span.range, wordCharacters)) {
      requirePart(text, {word.range, word.text});
      fuzz::require(word.range.lowerBound >= wordEnd && word.range.upperBound <= span.range.upperBound,
                    "words are in order inside their span");
      wordEnd = word.range.upperBound;
    }
  }
  if (const auto last = layout::LastWord::scan(text)) {
    requirePart(text, last->word);
    requirePart(text, last->tail);
  }
  for (const bool fromStart : {false, true}) {
    if (const auto line = layout::LineToCaret::scan(text, fromStart)) {
      requirePart(text, line->run);
      requirePart(text, line->tail);
    }
  }
  return 0;
}

#include "LayoutCore/LastWord.h"
#include "LayoutCore/LineToCaret.h"

#include <vector>

#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

// The characters of a text with the position each starts at.
struct Characters {
  std::vector<std::string_view> text;
  std::vector<std::size_t> starts;

  explicit Characters(std::string_view whole) {
    unicode::forEachGrapheme(whole, [&](std::string_view c) {
      text.push_back(c);
      starts.push_back(static_cast<std::size_t>(c.data() - whole.data()));
      return true;
    });
  }
};

}  // namespace

std::optional<LastWord::Found> LastWord::scan(std::string_view text) {
  const Characters characters(text);
  std::size_t end = characters.text.size();  // in characters
  while (end > 0) {
    const std::string_view c = characters.text[end - 1];
    if (Tokenizer::isLineBreak(c)) return std::nullopt;
    if (!Tokenizer::isWhitespace(c)) break;
    --end;
  }
  if (end == 0) return std::nullopt;
  std::size_t start = end;
  while (start > 0 && !Tokenizer::isWhitespace(characters.text[start - 1])) --start;
  if (static_cast<std::int64_t>(end - start) > maximumLength) return std::nullopt;
  const std::size_t wordEnd = end < characters.text.size() ? characters.starts[end] : text.size();
  return Found{TextPart::of(text, {characters.starts[start], wordEnd}), TextPart::of(text, {wordEnd, text.size()})};
}

std::string_view LineToCaret::name(Refusal refusal) noexcept {
  switch (refusal) {
    case Refusal::nothingOnLine: return "nothingOnLine";
    case Refusal::tooLong: return "tooLong";
  }
  return "";
}

Result<LineToCaret::Span, LineToCaret::Refusal> LineToCaret::scan(std::string_view text, bool readReachedFieldStart) {
  const Characters characters(text);
  const std::size_t count = characters.text.size();
  std::size_t start = count;
  while (start > 0 && !Tokenizer::isLineBreak(characters.text[start - 1])) --start;
  if (start == 0 && !readReachedFieldStart) return fail(Refusal::tooLong);

  std::size_t end = count;
  while (end > start && Tokenizer::isWhitespace(characters.text[end - 1])) --end;
  while (start < end && Tokenizer::isWhitespace(characters.text[start])) ++start;
  if (start == end) return fail(Refusal::nothingOnLine);
  if (static_cast<std::int64_t>(count - start) > maximumLength) return fail(Refusal::tooLong);

  const auto position = [&](std::size_t index) { return index < count ? characters.starts[index] : text.size(); };
  return Span{TextPart::of(text, {position(start), position(end)}), TextPart::of(text, {position(end), text.size()})};
}

}  // namespace morvelt::layout

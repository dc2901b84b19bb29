/*
 * Trims, cuts and rejoins UTF-8 text scalar by scalar, with a byte limit on the joined results.
 * The character tests serve as predicates for the trimming and piece walks, and empty pieces are
 * dropped before joining. One join measures its result in a first walk and writes in a second; the
 * other appends as it goes and gives up past the limit.
 */
#include "TextTransform/TextScan.h"

#include <unicode/uchar.h>

namespace morvelt::transform::detail {

bool isLineBreak(char32_t c) noexcept { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isHorizontalSpace(char32_t c) noexcept {
  if (c == '\t' || c == ' ') return true;
  if (c < 0x80) return false;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isSpaceOrLineBreak(char32_t c) noexcept { return isHorizontalSpace(c) || isLineBreak(c); }

char32_t decodePrevious(std::string_view text, std::size_t& end) noexcept {
  // A real U+0000 also yields 0, so only `end` tells the caller that the start was reached.
  if (end == 0) return 0;
  std::size_t start = end - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t pos = start;
  const char32_t c = unicode::decodeNext(text, pos);
  // For "a" followed by a stray 0x80, decoding from "a" stops one byte short of `end`, so only the
  // stray byte is consumed.
  if (pos != end) {
    // Malformed: the last byte alone is the (replacement) scalar.
    end -= 1;
    return 0xFFFD;
  }
  end = start;
  return c;
}

bool BoundedJoin::add(std::string_view part) {
  if (tooLong_) return false;
  // Counting parts instead of testing the text keeps the separator after an empty first part: ""
  // and "x" joined by "," give ",x".
  if (parts_ > 0) text_.append(separator_);
  text_.append(part);
  ++parts_;
  if (text_.size() > limit_) {
    tooLong_ = true;
    // Assigning a fresh string gives up the buffer, which clear() would normally keep.
    text_ = std::string();
  }
  return !tooLong_;
}

std::optional<std::string> BoundedJoin::take() && {
  if (tooLong_) return std::nullopt;
  return std::move(text_);
}

std::string crlfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> joinedLines(std::string_view text, std::string_view separator, std::size_t limitBytes) {
  // Measured before it is written: a long separator between many lines passes the limit at
  // once, and a result within it is written into one buffer.
  const auto eachLine = [&](auto&& visit) {
    forEachPiece(text, isLineBreak, [&](std::string_view line) {
      line = trim(line, isHorizontalSpace);
      if (!line.empty()) visit(line);
    });
  };
  std::size_t lines = 0;
  std::size_t bytes = 0;
  eachLine([&](std::string_view line) {
    ++lines;
    bytes += line.size();
  });
  // Three lines totalling 12 bytes with a 2-byte separator need 12 + 2 * 2 = 16; the guard stops
  // `lines - 1` wrapping at zero.
  const std::size_t total = bytes + (lines > 0 ? (lines - 1) * separator.size() : 0);
  if (total > limitBytes) return std::nullopt;
  std::string out;
  out.reserve(total);
  eachLine([&](std::string_view line) {
    if (!out.empty()) out.append(separator);
    out.append(line);
  });
  return out;
}

std::optional<std::string> splitIntoLines(std::string_view text, std::string_view separator, std::size_t limitBytes) {
  // The pieces are views into this string, so it must outlive the walk.
  const std::string unified = crlfToLf(text);
  BoundedJoin out("\n", limitBytes);
  forEachLiteralPiece(unified, separator, [&](std::string_view piece) {
    piece = trim(piece, isSpaceOrLineBreak);
    if (!piece.empty()) out.add(piece);
  });
  return std::move(out).take();
}

}  // namespace morvelt::transform::detail

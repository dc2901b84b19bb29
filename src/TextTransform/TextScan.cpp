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
  if (end == 0) return 0;
  std::size_t start = end - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t pos = start;
  const char32_t c = unicode::decodeNext(text, pos);
  if (pos != end) {
    // Malformed: the last byte alone is the (replacement) scalar.
    end -= 1;
    return 0xFFFD;
  }
  end = start;
  return c;
}

std::vector<std::string_view> cutAtLiteral(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) break;
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

namespace {
template <class Parts>
std::string joinParts(const Parts& parts, std::string_view separator) {
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size() + separator.size();
  std::string out;
  out.reserve(size);
  bool first = true;
  for (const auto& part : parts) {
    if (!first) out.append(separator);
    first = false;
    out.append(part);
  }
  return out;
}
}  // namespace

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
  return joinParts(parts, separator);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  return joinParts(parts, separator);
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

std::string joinedLines(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> kept;
  for (std::string_view line : cutAt(text, isLineBreak)) {
    line = trim(line, isHorizontalSpace);
    if (!line.empty()) kept.push_back(line);
  }
  return joined(kept, separator);
}

std::string splitIntoLines(std::string_view text, std::string_view separator) {
  const std::string unified = crlfToLf(text);
  std::vector<std::string_view> kept;
  for (std::string_view piece : cutAtLiteral(unified, separator)) {
    piece = trim(piece, isSpaceOrLineBreak);
    if (!piece.empty()) kept.push_back(piece);
  }
  return joined(kept, "\n");
}

}  // namespace morvelt::transform::detail

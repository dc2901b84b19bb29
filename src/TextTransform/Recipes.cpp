// The behaviour of the twenty built-in recipes.

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <charconv>
#include <memory>

#include "Platform/Base/Unicode.h"
#include "TextTransform/BuiltinRecipe.h"
#include "TextTransform/JSONExtractor.h"
#include "TextTransform/SQLFormatter.h"
#include "TextTransform/TextScan.h"

namespace morvelt::transform {
namespace {

using detail::cutAt;
using detail::cutAtLiteral;
using detail::isHorizontalSpace;
using detail::isSpaceOrLineBreak;
using detail::joined;
using detail::trim;

using Output = std::optional<std::string>;

Output nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

Output nonBlank(std::string text) {
  if (trim(text, isSpaceOrLineBreak).empty()) return std::nullopt;
  return text;
}

// --- Base64 -----------------------------------------------------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Output base64Decode(std::string_view text) {
  // Everything outside the alphabet (line breaks, spaces, other scripts) is skipped; every
  // byte of a multi-byte UTF-8 sequence is outside it.
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (base64Value(c) >= 0 || c == '=') kept.push_back(c);
  }
  if (kept.empty() || kept.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (kept.back() == '=') padding = kept[kept.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(kept.size() / 4 * 3);
  for (std::size_t i = 0; i < kept.size(); i += 4) {
    const bool last = i + 4 == kept.size();
    const std::size_t data = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int v = k < data ? base64Value(kept[i + k]) : 0;
      if (v < 0) return std::nullopt;  // "=" anywhere but the final padding
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    bytes.push_back(static_cast<char>(group >> 16));
    if (data > 2) bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
    if (data > 3) bytes.push_back(static_cast<char>(group & 0xFF));
  }
  if (bytes.empty() || !unicode::isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::string base64Encode(std::string_view text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
  for (; i + 3 <= text.size(); i += 3) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kBase64[group >> shift & 0x3F]);
  }
  const std::size_t rest = text.size() - i;
  if (rest > 0) {
    const std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out.push_back(kBase64[group >> 18 & 0x3F]);
    out.push_back(kBase64[group >> 12 & 0x3F]);
    out.push_back(rest == 2 ? kBase64[group >> 6 & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

// --- Percent coding ---------------------------------------------------------------------------

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Output urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
  }
  if (!unicode::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::string urlEncode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    } else {
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0xF]);
    }
  }
  return out;
}

// --- JSON and time ----------------------------------------------------------------------------

Output jsonPretty(std::string_view text) {
  const auto value = JSONExtractor::value(text);
  if (!value) return std::nullopt;
  return value->write({.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = false});
}

Output unixTime(std::string_view text) {
  const std::string_view number = trim(text, isSpaceOrLineBreak);
  if (number.empty()) return std::nullopt;
  std::string_view digits = number;
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    // Only "-9223372036854775808" overflows the positive parse and still fits.
    if (number != "-9223372036854775808") return std::nullopt;
    value = INT64_MIN;
  } else if (number.front() == '-') {
    value = -value;
  }
  // Eleven characters or fewer (a sign counts) are seconds, longer ones milliseconds.
  const double milliseconds = number.size() <= 11 ? static_cast<double>(value) * 1000.0 : static_cast<double>(value);

  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kMedium, icu::Locale::getDefault()));
  if (!format) return std::nullopt;
  format->adoptTimeZone(icu::TimeZone::createDefault());
  icu::UnicodeString written;
  format->format(milliseconds, written);
  std::string out;
  written.toUTF8String(out);
  if (out.empty()) return std::nullopt;
  return out;
}

// --- Lines and words --------------------------------------------------------------------------

Output wordsToLines(std::string_view text) {
  std::vector<std::string_view> kept;
  for (std::string_view word : cutAt(text, unicode::isWhitespace)) {
    if (!word.empty()) kept.push_back(word);
  }
  if (kept.empty()) return std::nullopt;
  return joined(kept, "\n");
}

bool isSpaceOrTab(char c) noexcept { return c == ' ' || c == '\t'; }

// One line of `collapseSpaces`: indentation kept, interior runs of spaces and tabs made one
// space, trailing ones dropped; a line of only spaces and tabs becomes empty.
void collapseLine(std::string_view line, std::string& out) {
  std::size_t indent = 0;
  while (indent < line.size() && isSpaceOrTab(line[indent])) ++indent;
  const std::size_t lineStart = out.size();
  out.append(line.substr(0, indent));
  bool any = false;
  for (std::size_t i = indent; i < line.size();) {
    if (isSpaceOrTab(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !isSpaceOrTab(line[end])) ++end;
    if (any) out.push_back(' ');
    out.append(line.substr(i, end - i));
    any = true;
    i = end;
  }
  if (!any) out.resize(lineStart);
}

Output collapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (std::string_view line : cutAtLiteral(text, "\n")) {
    if (!first) out.push_back('\n');
    first = false;
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.remove_suffix(1);
    collapseLine(line, out);
    if (carriageReturn) out.push_back('\r');
  }
  return nonBlank(std::move(out));
}

// Whether a scalar only extends the character before it (combining marks, joiners).
bool extendsCharacter(char32_t c) noexcept {
  if (c < 0x300) return false;
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// Whether the character that ends at `end` is a letter: its first scalar is alphabetic.
bool letterEndsAt(std::string_view text, std::size_t end) {
  while (end > 0) {
    const char32_t c = detail::decodePrevious(text, end);
    if (!extendsCharacter(c)) return unicode::isAlphabetic(c);
  }
  return false;
}

Output unwrapPDF(std::string_view text) {
  const std::string unified = detail::crlfToLf(text);
  std::vector<std::string> paragraphs;
  std::optional<std::string> current;
  for (std::string_view line : cutAtLiteral(unified, "\n")) {
    line = trim(line, isHorizontalSpace);
    if (line.empty()) {
      if (current) paragraphs.push_back(std::move(*current));
      current.reset();
      continue;
    }
    if (!current) {
      current = std::string(line);
      continue;
    }
    std::string& p = *current;
    static constexpr std::string_view softHyphen = "\xC2\xAD";
    if (p.ends_with(softHyphen)) {
      p.resize(p.size() - softHyphen.size());
      p.append(line);
    } else if (p.ends_with('-') && letterEndsAt(p, p.size() - 1) && unicode::isLowercase(*unicode::firstScalar(line)) &&
               unicode::isAlphabetic(*unicode::firstScalar(line))) {
      p.pop_back();
      p.append(line);
    } else {
      p.push_back(' ');
      p.append(line);
    }
  }
  if (current) paragraphs.push_back(std::move(*current));
  if (paragraphs.empty()) return std::nullopt;
  return nonBlank(joined(paragraphs, "\n\n"));
}

Output dedent(std::string_view text) {
  const auto lines = cutAtLiteral(text, "\n");
  const auto isBlank = [](std::string_view line) { return trim(line, isSpaceOrLineBreak).empty(); };
  std::optional<std::string_view> common;
  for (std::string_view line : lines) {
    if (isBlank(line)) continue;
    std::size_t indent = 0;
    while (indent < line.size() && isSpaceOrTab(line[indent])) ++indent;
    const std::string_view own = line.substr(0, indent);
    if (!common) {
      common = own;
      continue;
    }
    std::size_t shared = 0;
    while (shared < common->size() && shared < own.size() && (*common)[shared] == own[shared]) ++shared;
    common = common->substr(0, shared);
  }
  if (!common) return std::nullopt;
  if (common->empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) out.push_back('\n');
    first = false;
    if (isBlank(line)) {
      if (line.ends_with('\r')) out.push_back('\r');
    } else {
      out.append(line.substr(common->size()));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> ApplyRecipe::operator()(BuiltinRecipe recipe, std::string_view text) const {
  if (text.empty()) return std::nullopt;
  switch (recipe) {
    case BuiltinRecipe::base64Decode: return base64Decode(text);
    case BuiltinRecipe::base64Encode: return base64Encode(text);
    case BuiltinRecipe::urlDecode: return urlDecode(text);
    case BuiltinRecipe::urlEncode: return urlEncode(text);
    case BuiltinRecipe::jsonPretty: return jsonPretty(text);
    case BuiltinRecipe::unixTime: return unixTime(text);
    case BuiltinRecipe::linesToCommaList: return nonEmpty(detail::joinedLines(text, ", "));
    case BuiltinRecipe::wordsToLines: return wordsToLines(text);
    case BuiltinRecipe::collapseSpaces: return collapseSpaces(text);
    case BuiltinRecipe::unwrapPDF: return unwrapPDF(text);
    case BuiltinRecipe::joinLines: return nonEmpty(detail::joinedLines(text, " "));
    case BuiltinRecipe::dedent: return dedent(text);
    case BuiltinRecipe::linesJoinedBySemicolon: return nonEmpty(detail::joinedLines(text, "; "));
    case BuiltinRecipe::linesJoinedBySpace: return nonEmpty(detail::joinedLines(text, " "));
    case BuiltinRecipe::linesJoinedByTab: return nonEmpty(detail::joinedLines(text, "\t"));
    case BuiltinRecipe::linesJoinedByBlankLine: return nonEmpty(detail::joinedLines(text, "\n\n"));
    case BuiltinRecipe::splitByComma: return nonEmpty(detail::splitIntoLines(text, ","));
    case BuiltinRecipe::splitBySemicolon: return nonEmpty(detail::splitIntoLines(text, ";"));
    case BuiltinRecipe::splitByTab: return nonEmpty(detail::splitIntoLines(text, "\t"));
    case BuiltinRecipe::sqlFormat: return SQLFormatter::format(text);
  }
  return std::nullopt;
}

}  // namespace morvelt::transform

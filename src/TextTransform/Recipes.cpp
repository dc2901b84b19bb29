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
#include "TextTransform/TextTransform.h"

namespace morvelt::transform {
namespace {

using detail::BoundedJoin;
using detail::forEachLiteralPiece;
using detail::forEachPiece;
using detail::isHorizontalSpace;
using detail::isSpaceOrLineBreak;
using detail::trim;

// A recipe's text, no result, or a text that would pass the limit it was given.
using Output = Result<std::string, RecipeFailure>;

// The two short failures shared by the recipes: `none` means the input has no meaningful result,
// while `tooLong` means a result may exist but would not fit the limit. Keep them apart, since
// callers of the limited overload can see the difference.
Output none() { return fail(RecipeFailure::noResult); }
Output tooLong() { return fail(RecipeFailure::tooLong); }

// Nothing for a text that passed the limit, no result for an empty one.
Output nonEmpty(std::optional<std::string> text) {
  // The missing text must be tested before it is dereferenced. An empty optional is a limit
  // failure here, not an absent result.
  if (!text) return tooLong();
  if (text->empty()) return none();
  return std::move(*text);
}

// Trimming serves just the test: a text with any visible content is returned with its outer white
// space intact, so " a\n" comes back unchanged.
Output nonBlank(std::string text) {
  if (trim(text, isSpaceOrLineBreak).empty()) return none();
  return text;
}

// --- Base64 -----------------------------------------------------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its index in `kBase64`, the six bits it stands for: "A" is 0, "a" is 26, "0"
// is 52. The padding sign yields -1 like any foreign character, so the decoder has to treat it
// separately.
int base64Value(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Works in two passes: first the alphabet and padding characters are gathered, then each group of
// four is turned into up to three bytes. The result must be valid UTF-8, so encoded binary data
// gives no result.
Output base64Decode(std::string_view text) {
  // Everything outside the alphabet (line breaks, spaces, other scripts) is skipped; every
  // byte of a multi-byte UTF-8 sequence is outside it.
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (base64Value(c) >= 0 || c == '=') kept.push_back(c);
  }
  // Input without its padding is refused here, because its length is not a multiple of four.
  // Passing this test also means at least four characters are present, which makes the look at the
  // second to last one below valid.
  if (kept.empty() || kept.size() % 4 != 0) return none();
  std::size_t padding = 0;
  if (kept.back() == '=') padding = kept[kept.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(kept.size() / 4 * 3);
  for (std::size_t i = 0; i < kept.size(); i += 4) {
    const bool last = i + 4 == kept.size();
    // Number of characters in this group that carry data. For "SGk=" the padding is 1, so three
    // characters count and the fourth enters the group as zero bits.
    const std::size_t data = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int v = k < data ? base64Value(kept[i + k]) : 0;
      if (v < 0) return none();  // "=" anywhere but the final padding
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    // The 24-bit group holds three bytes, highest first. "SGk=" gives 18, 6, 36 and 0, which
    // combine to 0x486900; with three data characters the bytes 0x48 and 0x69 are written, "Hi",
    // and the zero third byte is left out.
    bytes.push_back(static_cast<char>(group >> 16));
    if (data > 2) bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
    if (data > 3) bytes.push_back(static_cast<char>(group & 0xFF));
  }
  if (bytes.empty() || !unicode::isValidUtf8(bytes)) return none();
  return bytes;
}

Output base64Encode(std::string_view text, std::size_t limit) {
  // The exact output size is known up front, so an oversized result is refused before anything is
  // allocated. The division comes first to round up to whole groups: 4 bytes give 6 / 3 * 4 = 8
  // characters.
  if ((text.size() + 2) / 3 * 4 > limit) return tooLong();
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The step through `unsigned char` keeps bytes of 0x80 and above from being sign-extended, which
  // would set the upper bits of the group.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
  for (; i + 3 <= text.size(); i += 3) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kBase64[group >> shift & 0x3F]);
  }
  const std::size_t rest = text.size() - i;
  if (rest > 0) {
    // One or two leftover bytes are placed at the top of the group with zeros below. Two bytes
    // yield three characters and one "=", one byte yields two characters and "==".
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

// Replaces each "%" and two hex digits by one byte and copies everything else, so "+" stays a plus
// sign. A single malformed escape rejects the whole text.
Output urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text. With "%4" the index i + 2 equals the size, and there
    // is no result.
    if (i + 2 >= text.size()) return none();
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return none();
    out.push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
  }
  // Checked after decoding, since one character may be spread over several escapes: "%C3%A9" is a
  // valid character, "%C3" alone is not.
  if (!unicode::isValidUtf8(out)) return none();
  return out;
}

// Just ASCII letters and digits pass unescaped. Punctuation such as "-", "_", "." and "~" is
// escaped too, so "a-b" becomes "a%2Db".
bool keptByURLEncoding(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

Output urlEncode(std::string_view text, std::size_t limit) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::size_t size = 0;
  // Counting first gives the exact size, so the limit is checked before allocation. "a b" needs 1
  // + 3 + 1 = 5 bytes, "a%20b".
  for (char c : text) size += keptByURLEncoding(c) ? 1 : 3;
  if (size > limit) return tooLong();
  std::string out;
  out.reserve(size);
  for (char c : text) {
    if (keptByURLEncoding(c)) {
      out.push_back(c);
    } else {
      // Escaping works on bytes, not characters, so a two-byte UTF-8 character becomes two
      // escapes. The unsigned value keeps the shift from producing a negative index into `hex`.
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0xF]);
    }
  }
  return out;
}

// --- JSON and time ----------------------------------------------------------------------------

// The recipes that parse their text build a structure many times its size: they take no
// more than a chain's own input, however far earlier steps grew it.
bool tooLongToParse(std::string_view text) noexcept { return text.size() > TextTransform::inputLimit; }

Output jsonPretty(std::string_view text, std::size_t limit) {
  // A separate failure from `tooLong`: here the input is too large to be parsed, whatever the size
  // of the result would be.
  if (tooLongToParse(text)) return fail(RecipeFailure::tooLongToParse);
  const auto value = JSONExtractor::value(text);
  if (!value) return none();
  // The limit goes into the writer because indentation can make the text far larger than its
  // source; writing stops as soon as it is passed. An invalid value is reported as no result.
  auto written = value->write({.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = false}, limit);
  if (!written) return written.error() == JSONValue::WriteFailure::tooLong ? tooLong() : none();
  return std::move(written).value();
}

Output sqlFormat(std::string_view text) {
  if (tooLongToParse(text)) return fail(RecipeFailure::tooLongToParse);
  auto formatted = SQLFormatter::format(text);
  if (!formatted) return none();
  return std::move(*formatted);
}

Output unixTime(std::string_view text) {
  const std::string_view number = trim(text, isSpaceOrLineBreak);
  if (number.empty()) return none();
  // The sign is split off because `std::from_chars` accepts no leading "+". `number` keeps it,
  // since the sign, the smallest value and the choice of unit are all read from there.
  std::string_view digits = number;
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty()) return none();
  for (char c : digits) {
    if (c < '0' || c > '9') return none();
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    // Only "-9223372036854775808" overflows the positive parse and still fits.
    if (number != "-9223372036854775808") return none();
    value = INT64_MIN;
  } else if (number.front() == '-') {
    // The parsed value is between 0 and the largest 64-bit integer here, so negating it cannot
    // overflow.
    value = -value;
  }
  // Eleven characters or fewer (a sign counts) are seconds, longer ones milliseconds.
  const double milliseconds = number.size() <= 11 ? static_cast<double>(value) * 1000.0 : static_cast<double>(value);

  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kMedium, icu::Locale::getDefault()));
  if (!format) return none();
  // The formatter takes ownership of the zone, so it must not be deleted here. The output depends
  // on the default locale and time zone of the process.
  format->adoptTimeZone(icu::TimeZone::createDefault());
  icu::UnicodeString written;
  format->format(milliseconds, written);
  std::string out;
  written.toUTF8String(out);
  if (out.empty()) return none();
  return out;
}

// --- Lines and words --------------------------------------------------------------------------

Output wordsToLines(std::string_view text, std::size_t limit) {
  BoundedJoin out("\n", limit);
  forEachPiece(text, unicode::isWhitespace, [&](std::string_view word) {
    // Neighbouring white space characters leave empty pieces between them; skipping these prevents
    // blank lines in the list.
    if (!word.empty()) out.add(word);
  });
  if (out.empty()) return none();
  return nonEmpty(std::move(out).take());
}

bool isSpaceOrTab(char c) noexcept { return c == ' ' || c == '\t'; }

// One line of `collapseSpaces`: indentation kept, interior runs of spaces and tabs made one
// space, trailing ones dropped; a line of only spaces and tabs becomes empty.
void collapseLine(std::string_view line, std::string& out) {
  std::size_t indent = 0;
  while (indent < line.size() && isSpaceOrTab(line[indent])) ++indent;
  // Remembered so that the indentation, which is copied before it is known whether any word
  // follows, can be taken back if the line proves blank.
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
    // The space is written before each later word rather than after each word, which is why
    // trailing spaces vanish without further work: "  a   b " becomes "  a b".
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
  forEachLiteralPiece(text, "\n", [&](std::string_view line) {
    if (!first) out.push_back('\n');
    first = false;
    // The carriage return is set aside while the line is collapsed, then put back. Otherwise it
    // would count as a word, and "a  \r\n" would become "a \r\n" instead of "a\r\n".
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.remove_suffix(1);
    collapseLine(line, out);
    if (carriageReturn) out.push_back('\r');
  });
  return nonBlank(std::move(out));
}

// Whether a scalar only extends the character before it (combining marks, joiners).
bool extendsCharacter(char32_t c) noexcept {
  // A shortcut: no combining mark lies below U+0300, so common Latin text avoids the property
  // lookup.
  if (c < 0x300) return false;
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// Whether the character that ends at `end` is a letter: its first scalar is alphabetic.
bool letterEndsAt(std::string_view text, std::size_t end) {
  while (end > 0) {
    const char32_t c = detail::decodePrevious(text, end);
    // Marks are stepped over until their base character is found, so a letter followed by a
    // combining accent still counts as a letter. The loop relies on `decodePrevious` moving `end`
    // back.
    if (!extendsCharacter(c)) return unicode::isAlphabetic(c);
  }
  return false;
}

Output unwrapPDF(std::string_view text) {
  // Paragraphs are built in place at the end of the output: the text never grows, since a
  // joining space or the two line feeds between paragraphs take the place of line breaks.
  const std::string unified = detail::crlfToLf(text);
  std::string out;
  out.reserve(unified.size());
  bool inParagraph = false;
  bool any = false;
  std::size_t paragraphStart = 0;
  forEachLiteralPiece(unified, "\n", [&](std::string_view line) {
    line = trim(line, isHorizontalSpace);
    if (line.empty()) {
      // Any number of blank lines just closes the paragraph. The separator is written when the
      // next paragraph starts, so none is left at either end of the output.
      inParagraph = false;
      return;
    }
    if (!inParagraph) {
      if (any) out.append("\n\n");
      any = true;
      inParagraph = true;
      paragraphStart = out.size();
      out.append(line);
      return;
    }
    static constexpr std::string_view softHyphen = "\xC2\xAD";
    // A view into `out` limited to the current paragraph. It must not be used once `out` has been
    // changed, so it is taken anew for each line.
    const std::string_view p = std::string_view(out).substr(paragraphStart);
    if (p.ends_with(softHyphen)) {
      out.resize(out.size() - softHyphen.size());
      // A hyphen is dropped just where it looks like a word split at the line end: a letter before
      // it and a lowercase letter after. "exam-" and "ple" give "example", but "A-" and "Team"
      // give "A- Team". The line is not empty here, so it has a first scalar to read.
      out.append(line);
    } else if (p.ends_with('-') && letterEndsAt(p, p.size() - 1) && unicode::isLowercase(*unicode::firstScalar(line)) &&
               unicode::isAlphabetic(*unicode::firstScalar(line))) {
      out.pop_back();
      out.append(line);
    } else {
      out.push_back(' ');
      out.append(line);
    }
  });
  if (!any) return none();
  return nonBlank(std::move(out));
}

Output dedent(std::string_view text) {
  const auto isBlank = [](std::string_view line) { return trim(line, isSpaceOrLineBreak).empty(); };
  // The indentation shared by the non-blank lines seen so far, as a view into `text`. Unset means
  // no such line was found, which differs from an empty common indentation.
  std::optional<std::string_view> common;
  forEachLiteralPiece(text, "\n", [&](std::string_view line) {
    if (isBlank(line)) return;
    std::size_t indent = 0;
    while (indent < line.size() && isSpaceOrTab(line[indent])) ++indent;
    const std::string_view own = line.substr(0, indent);
    if (!common) {
      common = own;
      return;
    }
    // Indentation is compared byte by byte with no tab width assumed: a tab followed by two spaces
    // and two tabs share just the one tab.
    std::size_t shared = 0;
    while (shared < common->size() && shared < own.size() && (*common)[shared] == own[shared]) ++shared;
    common = common->substr(0, shared);
  });
  if (!common) return none();
  // With nothing to remove the text is returned as it is, so spaces on blank lines survive in this
  // case.
  if (common->empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool first = true;
  forEachLiteralPiece(text, "\n", [&](std::string_view line) {
    if (!first) out.push_back('\n');
    first = false;
    if (isBlank(line)) {
      // Blank lines took no part in the comparison and may be shorter than the common indentation,
      // so they are emptied rather than cut. Their carriage return stays, which preserves CRLF
      // line ends.
      if (line.ends_with('\r')) out.push_back('\r');
    } else {
      out.append(line.substr(common->size()));
    }
  });
  return out;
}

// Dispatches to one recipe. Recipes called without `limit` may return more than it allows, so
// results must go through the size check in `ApplyRecipe`.
Output bounded(BuiltinRecipe recipe, std::string_view text, std::size_t limit) {
  if (text.empty()) return none();
  switch (recipe) {
    case BuiltinRecipe::base64Decode: return base64Decode(text);
    case BuiltinRecipe::base64Encode: return base64Encode(text, limit);
    case BuiltinRecipe::urlDecode: return urlDecode(text);
    case BuiltinRecipe::urlEncode: return urlEncode(text, limit);
    case BuiltinRecipe::jsonPretty: return jsonPretty(text, limit);
    case BuiltinRecipe::unixTime: return unixTime(text);
    case BuiltinRecipe::linesToCommaList: return nonEmpty(detail::joinedLines(text, ", ", limit));
    case BuiltinRecipe::wordsToLines: return wordsToLines(text, limit);
    case BuiltinRecipe::collapseSpaces: return collapseSpaces(text);
    case BuiltinRecipe::unwrapPDF: return unwrapPDF(text);
    case BuiltinRecipe::joinLines: return nonEmpty(detail::joinedLines(text, " ", limit));
    case BuiltinRecipe::dedent: return dedent(text);
    case BuiltinRecipe::linesJoinedBySemicolon: return nonEmpty(detail::joinedLines(text, "; ", limit));
    case BuiltinRecipe::linesJoinedBySpace: return nonEmpty(detail::joinedLines(text, " ", limit));
    case BuiltinRecipe::linesJoinedByTab: return nonEmpty(detail::joinedLines(text, "\t", limit));
    case BuiltinRecipe::linesJoinedByBlankLine: return nonEmpty(detail::joinedLines(text, "\n\n", limit));
    case BuiltinRecipe::splitByComma: return nonEmpty(detail::splitIntoLines(text, ",", limit));
    case BuiltinRecipe::splitBySemicolon: return nonEmpty(detail::splitIntoLines(text, ";", limit));
    case BuiltinRecipe::splitByTab: return nonEmpty(detail::splitIntoLines(text, "\t", limit));
    case BuiltinRecipe::sqlFormat: return sqlFormat(text);
  }
  // Reached for a value that matches no case. Without a `default` label, compilers can warn when a
  // new recipe is not handled above.
  return none();
}

}  // namespace

Result<std::string, RecipeFailure> ApplyRecipe::operator()(BuiltinRecipe recipe, std::string_view text,
                                                           std::size_t limitBytes) const {
  auto out = bounded(recipe, text, limitBytes);
  // The recipes that never grow their text need no checks of their own.
  if (out && out->size() > limitBytes) return tooLong();
  return out;
}

// Applies the standard result limit and folds every kind of failure into an empty optional. Use
// the overload with a limit where the reason matters.
std::optional<std::string> ApplyRecipe::operator()(BuiltinRecipe recipe, std::string_view text) const {
  auto out = (*this)(recipe, text, TextTransform::resultLimit);
  if (!out) return std::nullopt;
  return std::move(out).value();
}

}  // namespace morvelt::transform

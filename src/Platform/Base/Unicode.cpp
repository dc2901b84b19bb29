/*
 * Splits, normalises, case-maps, classifies and measures UTF-8 text, with byte and property checks
 * that spare many texts the way through ICU strings. Decoding goes through decodeNext, which the
 * validity check, trimming, UTF-16 counting and the quick checks share. The grapheme functions
 * hand visitors to walkClusters, which picks one of three ways to find the boundaries.
 * Normalisation and case mapping go through a UnicodeString and back when no shortcut applies. The
 * one state kept between calls is a break iterator per thread, pointed at a text for one walk and
 * detached afterwards.
 */
#include "Platform/Base/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>

#include <memory>

namespace morvelt::unicode {
namespace {

// An empty text counts as ASCII. The bytes are read as unsigned because plain char may be signed,
// and a comparison with 0x80 would then miss them.
bool isAscii(std::string_view text) noexcept {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Malformed bytes come out as U+FFFD here, so a text that makes the round trip through fromIcu may
// differ from its input.
icu::UnicodeString toIcu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string fromIcu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// One character break iterator per thread: ICU iterators are not shareable.
icu::BreakIterator& characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) std::abort();
    return made;
  }();
  return *iterator;
}

// True when no two neighbouring scalars can join into one cluster: every scalar has the
// grapheme-cluster-break class Other, Control or LF, and the bytes are well-formed. Every
// joining rule of UAX #29 needs a scalar of another class (CR, Extend, ZWJ, SpacingMark,
// Prepend, a Hangul jamo or syllable, a regional indicator), so each scalar is then its own
// cluster. Plain Cyrillic and Latin text takes this path without the break iterator.
bool eachScalarIsACluster(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      ++pos;
      // A CR may join a following LF, so a text with one is left to the later steps of
      // walkClusters.
      if (lead == '\r') return false;
      continue;
    }
    const std::size_t before = pos;
    const char32_t c = decodeNext(text, pos);
    if (c == 0xFFFD && pos - before != 3) return false;
    const auto gcb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (gcb != U_GCB_OTHER && gcb != U_GCB_CONTROL && gcb != U_GCB_LF) return false;
  }
  return true;
}

// Walks cluster boundaries of a UTF-8 text without copying it.
template <class Visit>
void walkClusters(std::string_view text, Visit&& visit) {
  if (text.empty()) return;
  if (isAscii(text)) {
    for (std::size_t i = 0; i < text.size();) {
      // CR LF is the one pair of ASCII characters that forms a single cluster: "a\r\nb" is visited
      // as three pieces, the middle one two bytes long.
      std::size_t len = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      if (!visit(text.substr(i, len))) return;
      i += len;
    }
    return;
  }
  if (eachScalarIsACluster(text)) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t start = i;
      (void)decodeNext(text, i);
      if (!visit(text.substr(start, i - start))) return;
    }
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The UText lets ICU read the UTF-8 bytes in place and report boundaries as byte offsets, which
  // is why start and end can slice `text` directly.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return;
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(ut, status);
  if (U_SUCCESS(status)) {
    int32_t start = breaks.first();
    // A cluster starts where the one before it ended, so a full walk covers the text without gaps.
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
      auto s = static_cast<std::size_t>(start);
      // Leaves by break, not return, since the clean-up below must still run.
      if (!visit(text.substr(s, static_cast<std::size_t>(end) - s))) break;
    }
  }
  // Detach the iterator from the text before the text is closed.
  UErrorCode ignored = U_ZERO_ERROR;
  UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
  breaks.setText(empty, ignored);
  utext_close(ut);
  utext_close(empty);
}

}  // namespace

// Takes the length from the lead byte, then shifts in six bits from each continuation byte: E2 82
// AC starts as 0x2, becomes 0x82, then 0x20AC. An error moves `pos` by a single byte, so a valid
// scalar right after a broken one is still found. At the end of the text it returns 0 and leaves
// `pos` alone, so loops have to test the position themselves.
char32_t decodeNext(std::string_view text, std::size_t& pos) noexcept {
  const auto n = text.size();
  if (pos >= n) return 0;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  // The smallest scalar that needs this length. C0 AF would decode to 0x2F, below 0x80, and is
  // refused as an overlong form.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1Fu;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up.
    ++pos;
    return 0xFFFD;
  }
  // The sequence would run past the end: a text that stops after E2 82 fails here, before its
  // missing third byte is read.
  if (pos + static_cast<std::size_t>(extra) >= n) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Writes the bits in the layout decodeNext reads: U+20AC gives E2 82 AC. The value is not checked,
// so the caller has to pass a valid scalar.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string fromScalar(char32_t scalar) {
  std::string out;
  appendUtf8(out, scalar);
  return out;
}

std::optional<char32_t> firstScalar(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  return decodeNext(text, pos);
}

bool isValidUtf8(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    const char32_t c = decodeNext(text, pos);
    if (c == 0xFFFD) {
      // A literal U+FFFD is three bytes; a decoding error advances by one.
      if (pos - before != 3) return false;
    }
  }
  return true;
}

std::size_t graphemeCount(std::string_view text) {
  std::size_t count = 0;
  walkClusters(text, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

// The views point into `text`, so its bytes must outlive the result. A cluster has at least one
// byte, so reserving the byte count is enough to avoid regrowth.
std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(text.size());
  walkClusters(text, [&](std::string_view g) {
    out.push_back(g);
    return true;
  });
  return out;
}

void forEachGrapheme(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  walkClusters(text, visit);
}

// Notes the end of each visited cluster and stops at number `count`: for "añb" with a two-byte ñ
// and a count of 2, the ends are 1 and 3, so the result is 3.
std::size_t graphemePrefixBytes(std::string_view text, std::size_t count) {
  std::size_t bytes = 0;
  std::size_t seen = 0;
  if (count == 0) return 0;
  walkClusters(text, [&](std::string_view g) {
    bytes = static_cast<std::size_t>(g.data() - text.data()) + g.size();
    return ++seen < count;
  });
  return seen < count ? text.size() : bytes;
}

namespace {
// ICU owns this shared object, so it is handed out by reference and must not be deleted.
const icu::Normalizer2& nfcInstance() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || n == nullptr) std::abort();
  return *n;
}
const icu::Normalizer2& nfdInstance() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || n == nullptr) std::abort();
  return *n;
}
}  // namespace

namespace {
// Quick check without conversion: every scalar starts a new canonical class (combining
// class 0) and may stay as it is under composition, so the text is already NFC.
bool quickNFC(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t before = pos;
    const char32_t c = decodeNext(text, pos);
    if (c == 0xFFFD && pos - before != 3) return false;
    const auto scalar = static_cast<UChar32>(c);
    if (u_getCombiningClass(scalar) != 0) return false;
    // The vowel jamo U+1161 has class 0 but may compose with the scalar before it; its answer is
    // "maybe", which also sends the text to the full check.
    if (u_getIntPropertyValue(scalar, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) return false;
  }
  return true;
}
}  // namespace

// A failed quick check does not prove that the text is not NFC, just that ICU has to decide. When
// ICU reports an error, the input comes back unchanged.
std::string nfc(std::string_view text) {
  if (isAscii(text) || quickNFC(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = nfcInstance().normalize(toIcu(text), status);
  return U_SUCCESS(status) ? fromIcu(out) : std::string(text);
}

std::string nfd(std::string_view text) {
  // quickNFC is no help here: text already in NFC may still come apart, as é becomes e and U+0301.
  if (isAscii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = nfdInstance().normalize(toIcu(text), status);
  return U_SUCCESS(status) ? fromIcu(out) : std::string(text);
}

bool isNFC(std::string_view text) {
  if (isAscii(text) || quickNFC(text)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool yes = nfcInstance().isNormalized(toIcu(text), status);
  return U_SUCCESS(status) && yes;
}

// Equal bytes settle it without normalising. Otherwise both sides are composed, so C3 A9 equals 65
// CC 81, two spellings of é.
bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return nfc(a) == nfc(b);
}

// Walks the text once to count and once to find the cut: with 5 characters and a count of 2, the
// first 3 are skipped. The early return also keeps total - count from wrapping below zero.
std::string_view graphemeSuffix(std::string_view text, std::size_t count) {
  const std::size_t total = graphemeCount(text);
  if (count >= total) return text;
  return text.substr(graphemePrefixBytes(text, total - count));
}

// Cuts by whole characters, so a lone U+0301 is not a suffix of e plus U+0301: it is compared with
// that whole cluster. An empty suffix matches, since a count of 0 gives an empty tail.
bool canonicallyEndsWith(std::string_view text, std::string_view suffix) {
  return canonicallyEqual(graphemeSuffix(text, graphemeCount(suffix)), suffix);
}

std::string lowercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString s = toIcu(text);
  s.toLower(icu::Locale::getRoot());
  return fromIcu(s);
}

// The result can have more characters than the input, as ß becomes SS, so offsets into one do not
// fit the other.
std::string uppercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  icu::UnicodeString s = toIcu(text);
  s.toUpper(icu::Locale::getRoot());
  return fromIcu(s);
}

bool isAlphabetic(char32_t scalar) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC) != 0;
}
bool isWhitespace(char32_t scalar) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE) != 0;
}
std::string_view trimmed(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!isWhitespace(decodeNext(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  // A text of white space alone has `start` at its end by now, skips this loop and gives an empty
  // view.
  while (end > start) {
    // Steps back over continuation bytes to the lead byte of the last scalar. In "a" followed by
    // U+3000, four bytes, `back` goes from 3 to 1, the scalar is white space and `end` becomes 1.
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    std::size_t pos = back;
    if (!isWhitespace(decodeNext(text, pos))) break;
    end = back;
  }
  return text.substr(start, end - start);
}

bool isUppercase(char32_t scalar) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_UPPERCASE) != 0;
}
bool isLowercase(char32_t scalar) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_LOWERCASE) != 0;
}
// Superscript two is numeric but not decimal, so it passes isNumeric and fails here.
bool isDigit(char32_t scalar) noexcept {
  return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) == U_NT_DECIMAL;
}
bool isNumeric(char32_t scalar) noexcept {
  return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isPunctuationOrSymbol(char32_t scalar) noexcept {
  constexpr std::uint32_t mask = U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & mask) != 0;
}
bool isLetter(std::string_view character) noexcept {
  const auto first = firstScalar(character);
  return first && isAlphabetic(*first);
}

std::u16string toUtf16(std::string_view text) {
  icu::UnicodeString s = toIcu(text);
  // The length is passed along because the buffer need not end in a null character.
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

std::string toUtf8(std::u16string_view text) {
  icu::UnicodeString s(text.data(), static_cast<int32_t>(text.size()));
  return fromIcu(s);
}

// Scalars from U+10000 up take a surrogate pair: "a" followed by U+1F600 has 1 + 2 = 3 units.
std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < text.size()) {
    units += decodeNext(text, pos) >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::size_t utf8Offset(std::string_view text, std::size_t units) noexcept {
  std::size_t pos = 0;
  std::size_t seen = 0;
  // With U+1F600 first and `units` 1, one step takes `seen` to 2 and `pos` to 4, the end of that
  // scalar.
  while (pos < text.size() && seen < units) {
    seen += decodeNext(text, pos) >= 0x10000 ? 2 : 1;
  }
  return pos;
}

}  // namespace morvelt::unicode

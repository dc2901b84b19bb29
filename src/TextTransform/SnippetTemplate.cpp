/*
 * Turns a snippet body into parts and the parts into the text to paste. Both `parse` and
 * `fieldRanges` cut the body into characters and send them through the one `walk`, so they agree
 * on what counts as a token. The characters are views into the caller's body, and pointer
 * differences between them supply the byte offsets, so the body has to stay in place during the
 * call. `render` looks field values up by `fieldKey`, the same key by which `fields` drops
 * duplicates. The display name, equality and JSON form of a snippet follow at the end.
 */
#include "TextTransform/SnippetTemplate.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <memory>
#include <ostream>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Base/Unicode.h"
#include "TextTransform/TextScan.h"

namespace morvelt::transform {
namespace {

using Part = SnippetTemplate::Part;

// Whether a character is exactly this one ASCII character.
bool is(std::string_view character, char c) noexcept { return character.size() == 1 && character[0] == c; }

// U+0027 ', U+02BC ʼ and U+2019 ’.
bool isApostrophe(std::string_view c) noexcept { return c == "'" || c == "\xCA\xBC" || c == "\xE2\x80\x99"; }

// A single code point whose numeric value is a whole number (digits of any script, circled
// digits, ...).
bool isWholeNumber(std::string_view c) noexcept {
  std::size_t pos = 0;
  // `decodeNext` moves `pos` past one code point; bytes left over mean a cluster of several, such
  // as a digit with a combining mark, which is refused.
  const char32_t scalar = unicode::decodeNext(c, pos);
  if (pos != c.size()) return false;
  const double value = u_getNumericValue(static_cast<UChar32>(scalar));
  // The sentinel for "no value" is tested first. The round trip through an integer then drops
  // fractions: ½ gives 0.5, which becomes 0 and no longer matches.
  return value != U_NO_NUMERIC_VALUE && value == static_cast<double>(static_cast<std::int64_t>(value));
}

// A one-byte character is settled by the ASCII test alone, so an underscore, a tab, a line feed or
// another "{" ends the attempt at a token.
bool mayStandInName(std::string_view c) noexcept {
  if (c.size() == 1) {
    const char a = c[0];
    return a == ' ' || a == '-' || a == '\'' || (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') ||
           (a >= '0' && a <= '9');
  }
  return isApostrophe(c) || unicode::isLetter(c) || isWholeNumber(c);
}

// Reserved names are matched by key, so {Date} and {DATE} both give the date part. Any other name
// becomes a field that keeps its spelling as written.
Part partNamed(std::string_view name) {
  const std::string key = SnippetTemplate::fieldKey(name);
  if (key == "date" || key == "дата") return Part::date();
  if (key == "time" || key == "час") return Part::time();
  if (key == "cursor" || key == "курсор") return Part::cursor();
  if (key == "clipboard" || key == "буфер") return Part::clipboard();
  return Part::field(std::string(name));
}

struct Token {
  Part part;
  std::size_t close;  // index of the closing brace
};

// A token that opens with the "{" at `open`, or nothing.
std::optional<Token> tokenAt(const std::vector<std::string_view>& chars, std::size_t open) {
  // The closing brace may stand at most 33 characters after the opening one: with `open` at 0, a
  // name of 32 characters fills 1 to 32 and the brace is at 33. `chars` holds at least the brace
  // at `open`, so the subtraction cannot wrap.
  const std::size_t last = std::min(chars.size() - 1, open + SnippetTemplate::maximumFieldName + 1);
  for (std::size_t i = open + 1; i <= last; ++i) {
    if (is(chars[i], '}')) {
      if (i == open + 1) return std::nullopt;
      const char* begin = chars[open + 1].data();
      // The characters lie side by side in the body, so the distance between two of their pointers
      // is the byte length of the text between the braces.
      const std::string_view inside(begin, static_cast<std::size_t>(chars[i].data() - begin));
      const std::string_view name = detail::trim(inside, [](char32_t c) { return c == U' '; });
      if (name.empty() || !unicode::isLetter(name)) return std::nullopt;
      return Token{partNamed(name), i};
    }
    // Giving up here makes the opening brace literal, and the walk resumes just after it: in
    // "{a{b}" the first brace and the "a" are text and {b} is still found.
    if (!mayStandInName(chars[i])) return std::nullopt;
  }
  return std::nullopt;
}

// The shared walk of parsing and token ranges: calls `literal` with literal text and `token`
// with each recognised token's part and its first and last character index.
template <class Literal, class OnToken>
void walk(const std::vector<std::string_view>& chars, Literal&& literal, OnToken&& token) {
  // The doubled brace is tested before the token, so "{{name}}" yields a literal "{" followed by
  // the plain text "name}}", while "{{{name}" yields a literal "{" and then a token.
  for (std::size_t i = 0; i < chars.size();) {
    if (!is(chars[i], '{')) {
      literal(chars[i]);
      ++i;
    } else if (i + 1 < chars.size() && is(chars[i + 1], '{')) {
      literal(chars[i]);
      i += 2;
    } else if (auto found = tokenAt(chars, i)) {
      token(std::move(found->part), i, found->close);
      i = found->close + 1;
    } else {
      literal(chars[i]);
      ++i;
    }
  }
}

}  // namespace

std::vector<Part> SnippetTemplate::parse(std::string_view body) {
  const auto chars = unicode::graphemes(body);
  std::vector<Part> parts;
  std::string buffer;
  // Literal characters mostly follow each other in the body: gather them as one span.
  const char* spanStart = nullptr;
  std::size_t spanSize = 0;
  const auto literal = [&](std::string_view c) {
    // The span grows only when the next character starts where it ends. A doubled brace leaves a
    // gap: for "a{{b" the span "a{" goes to the buffer and "b" starts a new one, which gives
    // "a{b".
    if (spanStart != nullptr && spanStart + spanSize == c.data()) {
      spanSize += c.size();
      return;
    }
    if (spanStart != nullptr) buffer.append(spanStart, spanSize);
    spanStart = c.data();
    spanSize = c.size();
  };
  // Runs before each token's part and once after the walk, so literal text lands ahead of the
  // token that follows it. Two adjoining tokens leave nothing to flush, which keeps empty literals
  // out of the list.
  const auto flush = [&] {
    if (spanStart != nullptr) buffer.append(spanStart, spanSize);
    spanStart = nullptr;
    spanSize = 0;
    if (!buffer.empty()) parts.push_back(Part::literal(std::move(buffer)));
    // A moved-from string has an unspecified value, so it is emptied before the next literal is
    // gathered.
    buffer.clear();
  };
  walk(chars, literal, [&](Part part, std::size_t, std::size_t) {
    flush();
    parts.push_back(std::move(part));
  });
  flush();
  return parts;
}

std::vector<SnippetTemplate::TokenRange> SnippetTemplate::fieldRanges(std::string_view body) {
  const auto chars = unicode::graphemes(body);
  std::vector<TokenRange> ranges;
  // Running UTF-16 offsets of the characters, computed as the walk passes them.
  std::size_t utf16 = 0;
  std::size_t counted = 0;
  // Counts forward only, so indexes must not decrease from call to call. The walk reports tokens
  // in text order and `open` is asked before `close + 1`, which makes the whole count one pass
  // over the characters.
  const auto utf16Before = [&](std::size_t index) {
    for (; counted < index; ++counted) utf16 += unicode::utf16Length(chars[counted]);
    return utf16;
  };
  walk(
      chars, [](std::string_view) {},
      [&](const Part&, std::size_t open, std::size_t close) {
        TokenRange range;
        range.start = open;
        range.end = close + 1;
        range.byteStart = static_cast<std::size_t>(chars[open].data() - body.data());
        // The closing brace is one byte long. For "😀{a}" the range is 1 to 4 in characters, 4 to 7
        // in bytes and 2 to 5 in UTF-16 units.
        range.byteEnd = static_cast<std::size_t>(chars[close].data() - body.data()) + 1;
        range.utf16Start = utf16Before(open);
        range.utf16End = utf16Before(close + 1);
        ranges.push_back(range);
      });
  return ranges;
}

std::string SnippetTemplate::fieldKey(std::string_view name) {
  const std::string lower = unicode::lowercased(name);
  std::string key;
  key.reserve(lower.size());
  // Working on bytes is enough here: each apostrophe sequence starts with a UTF-8 lead byte, so it
  // cannot match in the middle of another character.
  for (std::size_t i = 0; i < lower.size();) {
    if (lower.compare(i, 2, "\xCA\xBC") == 0) {
      key.push_back('\'');
      i += 2;
    } else if (lower.compare(i, 3, "\xE2\x80\x99") == 0) {
      key.push_back('\'');
      i += 3;
    } else {
      key.push_back(lower[i++]);
    }
  }
  return key;
}

std::vector<std::string> SnippetTemplate::fields(const std::vector<Part>& parts) {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (const Part& part : parts) {
    if (part.kind != Part::Kind::field) continue;
    // The key decides what is a duplicate and the first spelling is kept: {Name} and {name} give
    // one entry, "Name", and `render` fills both from one value.
    if (seen.insert(fieldKey(part.text)).second) names.push_back(part.text);
  }
  return names;
}

bool SnippetTemplate::isDynamic(const std::vector<Part>& parts) {
  for (const Part& part : parts) {
    if (part.kind != Part::Kind::literal) return true;
  }
  return false;
}

std::size_t SnippetTemplate::cursorCount(const std::vector<Part>& parts) {
  std::size_t count = 0;
  for (const Part& part : parts) count += part.kind == Part::Kind::cursor ? 1 : 0;
  return count;
}

namespace {
std::string formatted(std::chrono::system_clock::time_point now, std::unique_ptr<icu::DateFormat> format,
                      const icu::TimeZone& timeZone) {
  // An ICU factory returns null when it cannot make a format; the date or time then contributes no
  // text.
  if (!format) return {};
  // Has to come before formatting, or the text would be in the process's default time zone.
  format->setTimeZone(timeZone);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  icu::UnicodeString text;
  format->format(static_cast<UDate>(milliseconds), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}
}  // namespace

SnippetTemplate::Rendered SnippetTemplate::render(const std::vector<Part>& parts, const Values& values,
                                                  std::chrono::system_clock::time_point now, const icu::Locale& locale,
                                                  const icu::TimeZone& timeZone,
                                                  std::optional<std::string_view> clipboard) {
  std::string before;
  // Engaged from the first cursor on. Being optional, it tells a cursor at the very end (engaged
  // but empty, `cursorBack` 0) from no cursor at all (`cursorBack` absent).
  std::optional<std::string> after;
  for (const Part& part : parts) {
    std::string& out = after ? *after : before;
    switch (part.kind) {
      case Part::Kind::literal: out.append(part.text); break;
      case Part::Kind::field:
        // `values` must be keyed by `fieldKey`: an entry stored under "Name" would not be found,
        // since the lookup asks for "name".
        if (const auto found = values.find(fieldKey(part.text)); found != values.end()) out.append(found->second);
        break;
      case Part::Kind::date:
        out.append(formatted(
            now, std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale)),
            timeZone));
        break;
      case Part::Kind::time:
        out.append(formatted(
            now, std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale)),
            timeZone));
        break;
      case Part::Kind::clipboard:
        if (clipboard) out.append(*clipboard);
        break;
      case Part::Kind::cursor:
        // Later cursors write nothing. Without the test, a second one would discard the text
        // gathered since the first.
        if (!after) after.emplace();
        break;
    }
  }
  Rendered rendered;
  rendered.text = std::move(before);
  if (after) {
    // "Hi {cursor}, bye" leaves ", bye" after the cursor, so `cursorBack` is 5.
    rendered.cursorBack = unicode::graphemeCount(*after);
    rendered.text.append(*after);
  }
  return rendered;
}

void PrintTo(const SnippetTemplate::Part& part, std::ostream* out) {
  // Indexed by the value of `Part::Kind`, so the names must keep the order of that enum and grow
  // with it.
  static constexpr const char* names[] = {"literal", "field", "date", "time", "cursor", "clipboard"};
  *out << names[static_cast<int>(part.kind)];
  if (part.kind == Part::Kind::literal || part.kind == Part::Kind::field) *out << "(" << part.text << ")";
}

// ---------------------------------------------------------------------------------------------
// Snippet

std::string Snippet::displayName() const {
  const std::string_view trimmedName = detail::trim(name, detail::isSpaceOrLineBreak);
  if (!trimmedName.empty()) return std::string(trimmedName);
  for (std::string_view line : detail::cutAt(body, detail::isLineBreak)) {
    line = detail::trim(line, detail::isSpaceOrLineBreak);
    if (line.empty()) continue;
    // The limit is counted in characters but `substr` takes bytes, hence the conversion, which
    // keeps the cut from splitting a character.
    return std::string(line.substr(0, unicode::graphemePrefixBytes(line, 40)));
  }
  return {};
}

// Names and bodies are equal under canonical equivalence, so a composed "é" matches "e" with a
// combining accent. Equal snippets may therefore differ in their bytes.
bool operator==(const Snippet& a, const Snippet& b) {
  return a.id == b.id && unicode::canonicallyEqual(a.name, b.name) && unicode::canonicallyEqual(a.body, b.body);
}

void to_json(nlohmann::json& j, const Snippet& snippet) {
  j = {{"id", snippet.id.uppercased()}, {"name", snippet.name}, {"body", snippet.body}};
}

// `at` throws for a missing key and `get` for a value that is not a string. A malformed id is
// raised as a JSON library exception too, so a caller can catch one family of errors.
void from_json(const nlohmann::json& j, Snippet& snippet) {
  const auto id = Uuid::parse(j.at("id").get<std::string>());
  if (!id) throw nlohmann::json::other_error::create(501, "Attempted to decode UUID from invalid UUID string.", &j);
  snippet.id = *id;
  snippet.name = j.at("name").get<std::string>();
  snippet.body = j.at("body").get<std::string>();
}

}  // namespace morvelt::transform

#pragma once
// Snippets and their template language: literal text with tokens in braces that are filled in at
// paste time — the date, the time, the clipboard's text, the caret position and user fields.
// A character throughout is a user-perceived character (an extended grapheme cluster).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Base/Uuid.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace morvelt::transform {

// A named piece of text the user pastes; `body` is the template.
struct Snippet {
  Uuid id;
  std::string name;  // may be empty
  std::string body;

  // What lists show: the trimmed name, or else the first 40 characters of the body's first
  // non-blank line (trimmed), or else nothing.
  [[nodiscard]] std::string displayName() const;

  friend bool operator==(const Snippet& a, const Snippet& b);
};

// JSON: {"id": "<UUID>", "name": ..., "body": ...}; all three required.
void to_json(nlohmann::json& j, const Snippet& snippet);
void from_json(const nlohmann::json& j, Snippet& snippet);

class SnippetTemplate final {
 public:
  SnippetTemplate() = delete;

  // Characters between the braces of a token, before trimming.
  static constexpr std::size_t maximumFieldName = 32;
  // UTF-8 bytes of one body (a body of exactly this size is allowed).
  static constexpr std::size_t maximumBodyBytes = 65'536;
  // Snippets in the library.
  static constexpr std::size_t maximumCount = 500;

  struct Part {
    enum class Kind : std::uint8_t { literal, field, date, time, cursor, clipboard };
    Kind kind = Kind::literal;
    // The text of a `literal` (never empty), or a `field`'s name as written, trimmed of spaces.
    std::string text;

    static Part literal(std::string text) { return {Kind::literal, std::move(text)}; }
    static Part field(std::string name) { return {Kind::field, std::move(name)}; }
    static Part date() { return {Kind::date, {}}; }
    static Part time() { return {Kind::time, {}}; }
    static Part cursor() { return {Kind::cursor, {}}; }
    static Part clipboard() { return {Kind::clipboard, {}}; }

    friend bool operator==(const Part&, const Part&) = default;
  };

  // Where a recognised token stands, from its "{" to just after its "}": in characters, and
  // the same range in UTF-8 bytes and UTF-16 code units for editors.
  struct TokenRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t byteStart = 0;
    std::size_t byteEnd = 0;
    std::size_t utf16Start = 0;
    std::size_t utf16End = 0;
    friend bool operator==(const TokenRange&, const TokenRange&) = default;
  };

  struct Rendered {
    std::string text;
    // With a cursor: the number of characters after the first one.
    std::optional<std::size_t> cursorBack;
    friend bool operator==(const Rendered&, const Rendered&) = default;
  };

  // Values of the user fields, by `fieldKey`.
  using Values = std::map<std::string, std::string, std::less<>>;

  // The body cut into parts, in text order. "{{" is a literal "{"; a "{" that opens no token is
  // literal text.
  static std::vector<Part> parse(std::string_view body);
  // Every recognised token, field or placeholder, in text order.
  static std::vector<TokenRange> fieldRanges(std::string_view body);
  // The lookup key of a field name: lower-cased (locale-independent), with ʼ and ’ made '.
  static std::string fieldKey(std::string_view name);
  // The distinct field names (by key), in order of first appearance, as first written.
  static std::vector<std::string> fields(const std::vector<Part>& parts);
  static bool isDynamic(const std::vector<Part>& parts);
  static std::size_t cursorCount(const std::vector<Part>& parts);
  // The text to paste. Dates and times use the locale's short styles in the given time zone;
  // a missing field value or clipboard text gives nothing in its place.
  static Rendered render(const std::vector<Part>& parts, const Values& values,
                         std::chrono::system_clock::time_point now, const icu::Locale& locale,
                         const icu::TimeZone& timeZone, std::optional<std::string_view> clipboard);
};

void PrintTo(const SnippetTemplate::Part& part, std::ostream* out);

}  // namespace morvelt::transform

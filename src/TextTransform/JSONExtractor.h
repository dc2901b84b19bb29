#pragma once
// Finds the one JSON value in what users copy: a bare document, a JSON string holding escaped
// JSON, a fenced code block in a message, an object inside a log line, or JSON whose strings
// were broken over lines by a mail program or a terminal. All positions are byte indexes into
// the text's UTF-8 bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TextTransform/JSONValue.h"

namespace morvelt::transform {

class JSONExtractor final {
 public:
  JSONExtractor() = delete;

  // How many "{" or "[" the embedded scan tries per text.
  static constexpr int maximumCandidates = 64;

  // The whole text parsed, else the first fenced container, else the first substantial
  // embedded value, else the whole text repaired when that gives a container.
  static std::optional<JSONValue> value(std::string_view text);

  // A string whose content parses as a container becomes that container; anything else
  // comes back unchanged. One level only.
  static JSONValue unwrapped(JSONValue value);

  static bool isContainer(const JSONValue& value) noexcept { return value.isContainer(); }
  // An object with a member, or an array with an element that is itself a container.
  static bool isSubstantial(const JSONValue& value) noexcept;

  // The byte range [first, second) of the first run of three or more backticks at or after
  // `from`.
  static std::optional<std::pair<std::size_t, std::size_t>> fence(std::string_view bytes, std::size_t from);
  static std::optional<JSONValue> firstFenced(std::string_view bytes);
  // The position of the bracket that closes the "{" or "[" at `from`, strings skipped.
  static std::optional<std::size_t> balancedEnd(std::string_view bytes, std::size_t from);
  static std::optional<JSONValue> firstEmbedded(std::string_view bytes);
  static std::optional<JSONValue> parseOrRepair(std::string_view bytes);
  // The bytes with line breaks inside string literals (and the white space after them)
  // removed; nothing when no line break was removed.
  static std::optional<std::string> repair(std::string_view bytes);
};

}  // namespace morvelt::transform

#pragma once
// A JSON document value that keeps every number exactly as it was written.
//
// The parser reads RFC 8259 text with any value allowed at the top level; numbers keep their
// decimal text, so a 30-digit integer survives a round trip and 9007199254740993 never compares
// equal to 9007199254740992.0. Booleans are their own kind, never numbers. Nesting deeper than
// `maximumDepth` containers is refused by the parser and the writer alike, so no document can
// exhaust the stack.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Base/Result.h"

namespace morvelt::transform {

// How `JSONValue::write` lays the text out.
struct JSONWriteOptions {
  bool prettyPrinted = false;  // one member or element per line, two spaces per level
  bool sortedKeys = false;     // object members in ascending UTF-8 byte order of their keys
  bool escapeSlashes = false;  // "/" written as "\/"
};

class JSONValue {
 public:
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

  using Array = std::vector<JSONValue>;
  using Member = std::pair<std::string, JSONValue>;
  // Members in document order; keys are unique (of repeated keys the last one wins).
  using Object = std::vector<Member>;

  using WriteOptions = JSONWriteOptions;

  // The deepest nesting of arrays and objects that is read or written.
  static constexpr std::size_t maximumDepth = 512;

  JSONValue() = default;  // null
  static JSONValue null() { return JSONValue(); }
  static JSONValue boolean(bool value);
  // A number from its JSON text ("-12.5e3"); the text is checked only when written.
  static JSONValue number(std::string text);
  static JSONValue number(std::int64_t value);
  static JSONValue string(std::string utf8);
  static JSONValue array(Array elements = {});
  static JSONValue object(Object members = {});

  // Parses UTF-8 JSON text; nothing when it is not exactly one JSON value (white space around
  // it allowed), when it nests deeper than `maximumDepth`, or when a number overflows a double.
  static std::optional<JSONValue> parse(std::string_view text);

  // The JSON text of the value; nothing when a number's text is not a JSON number, a string
  // is not valid UTF-8, or the nesting is deeper than `maximumDepth`.
  [[nodiscard]] std::optional<std::string> write(WriteOptions options = {}) const;
  // As above, but gives up with `tooLong` as soon as the text passes `limitBytes` (a deep
  // document pretty-printed grows with its indentation far beyond its own size).
  enum class WriteFailure : std::uint8_t { invalid, tooLong };
  [[nodiscard]] Result<std::string, WriteFailure> write(WriteOptions options, std::size_t limitBytes) const;

  // A compact, sorted rendering that never fails: for messages and test output.
  [[nodiscard]] std::string description() const;

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  [[nodiscard]] bool isNull() const noexcept { return kind() == Kind::null; }
  [[nodiscard]] bool isBoolean() const noexcept { return kind() == Kind::boolean; }
  [[nodiscard]] bool isNumber() const noexcept { return kind() == Kind::number; }
  [[nodiscard]] bool isString() const noexcept { return kind() == Kind::string; }
  [[nodiscard]] bool isArray() const noexcept { return kind() == Kind::array; }
  [[nodiscard]] bool isObject() const noexcept { return kind() == Kind::object; }
  [[nodiscard]] bool isContainer() const noexcept { return isArray() || isObject(); }

  // Accessors; each requires the matching kind.
  [[nodiscard]] bool asBoolean() const { return std::get<bool>(value_); }
  [[nodiscard]] const std::string& numberText() const { return std::get<NumberText>(value_).text; }
  [[nodiscard]] const std::string& asString() const { return std::get<std::string>(value_); }
  [[nodiscard]] const Array& asArray() const { return std::get<Array>(value_); }
  [[nodiscard]] Array& asArray() { return std::get<Array>(value_); }
  [[nodiscard]] const Object& asObject() const { return std::get<Object>(value_); }
  [[nodiscard]] Object& asObject() { return std::get<Object>(value_); }

  // The member with exactly these key bytes, or null when absent or not an object.
  [[nodiscard]] const JSONValue* find(std::string_view key) const;

  // Numeric order of two JSON number texts by exact decimal value: "1" equals "1.0" and
  // "100" equals "1e2"; "-0" equals "0". Texts that are not JSON numbers order after all
  // numbers, among themselves by their bytes.
  static std::strong_ordering compareNumbers(std::string_view a, std::string_view b);

  // Ascending UTF-8 byte order of keys (the order of sorted output).
  static bool keyBefore(std::string_view a, std::string_view b) noexcept { return a < b; }

  // Equal when of one kind with equal contents: numbers by exact value, strings by their
  // bytes, arrays element by element, objects by the same keys with equal values.
  friend bool operator==(const JSONValue& a, const JSONValue& b);

 private:
  struct NumberText {
    std::string text;
  };
  std::variant<std::monostate, bool, NumberText, std::string, Array, Object> value_;
};

// For test output.
void PrintTo(const JSONValue& value, std::ostream* out);
std::ostream& operator<<(std::ostream& out, const JSONValue& value);

}  // namespace morvelt::transform

/*
 * Holds JSON values as a tree and covers their parsing, lookup, comparison and writing. Parsing
 * turns nlohmann's event stream into a tree through a stack of open containers. Numbers are kept
 * as text from parsing to writing, so comparison works on decimal digits and never goes through a
 * double. Writing walks the tree recursively into one string, either strictly, where an unwritable
 * value fails the whole call, or leniently for descriptions. Parser and writer share one depth
 * limit, so a tree nested too deeply to parse is refused by a strict write as well.
 */
#include "TextTransform/JSONValue.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>

#include <nlohmann/json.hpp>

#include "Platform/Base/Unicode.h"

namespace morvelt::transform {

JSONValue JSONValue::boolean(bool value) {
  JSONValue v;
  v.value_ = value;
  return v;
}

// The text is not checked here. Text outside the JSON number grammar makes a strict write fail,
// and compareNumbers places it after all valid numbers.
JSONValue JSONValue::number(std::string text) {
  JSONValue v;
  // The wrapper type keeps number text apart from string content, since both are held as
  // std::string.
  v.value_ = NumberText{std::move(text)};
  return v;
}

JSONValue JSONValue::number(std::int64_t value) { return number(std::to_string(value)); }

JSONValue JSONValue::string(std::string utf8) {
  JSONValue v;
  v.value_ = std::move(utf8);
  return v;
}

JSONValue JSONValue::array(Array elements) {
  JSONValue v;
  v.value_ = std::move(elements);
  return v;
}

JSONValue JSONValue::object(Object members) {
  JSONValue v;
  v.value_ = std::move(members);
  return v;
}

// Linear scan that returns the first match, or null for a missing key or a value that is not an
// object. The pointer refers into this object's own members, so it is good only while they stay
// unchanged.
const JSONValue* JSONValue::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, v] : asObject()) {
    if (k == key) return &v;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// Of repeated keys in one object the last one wins, in the place of the first.
void dropRepeatedKeys(JSONValue::Object& members) {
  if (members.size() < 2) return;
  if (members.size() <= 16) {
    // Small objects: compare pairwise, without allocating.
    bool repeated = false;
    for (std::size_t i = 1; i < members.size() && !repeated; ++i) {
      for (std::size_t k = 0; k < i && !repeated; ++k) repeated = members[i].first == members[k].first;
    }
    if (!repeated) return;
  }
  // Sorts indexes rather than members, so the document order survives. The sort must be stable:
  // within a group of equal keys the indexes then stay in document order. For keys a, b, a with
  // values 1, 2, 3 the order is 0, 2, 1; member 0 takes the value 3, member 2 is dropped, and the
  // result is a: 3, b: 2.
  std::vector<std::size_t> order(members.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members[a].first < members[b].first; });
  std::vector<bool> dropped(members.size(), false);
  bool any = false;
  for (std::size_t i = 0; i + 1 < order.size();) {
    std::size_t j = i + 1;
    while (j < order.size() && members[order[j]].first == members[order[i]].first) ++j;
    if (j - i > 1) {
      // order[i] is the first occurrence, order[j - 1] the last: move the last value forward.
      members[order[i]].second = std::move(members[order[j - 1]].second);
      for (std::size_t k = i + 1; k < j; ++k) dropped[order[k]] = true;
      any = true;
    }
    i = j;
  }
  if (!any) return;
  // Closes the gaps in place, keeping the order of the survivors. The test below avoids moving a
  // member onto itself.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (dropped[i]) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
}

// Builds a JSONValue from nlohmann's event stream with an explicit stack of open containers,
// so nesting costs heap, not call depth.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Set when a value is completed with no container open, that is, when the outermost value is
  // done.
  std::optional<JSONValue> root;

  bool null() override { return put(JSONValue::null()); }
  bool boolean(bool val) override { return put(JSONValue::boolean(val)); }
  bool number_integer(number_integer_t val) override { return put(JSONValue::number(std::to_string(val))); }
  bool number_unsigned(number_unsigned_t val) override { return put(JSONValue::number(std::to_string(val))); }
  // Keeps the literal text and ignores the double, so digits a double cannot hold survive.
  // Integers too large for 64 bits also arrive here.
  bool number_float(number_float_t, const string_t& text) override { return put(JSONValue::number(text)); }
  bool string(string_t& val) override { return put(JSONValue::string(std::move(val))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JSONValue::object()); }
  // The key waits in the innermost frame until put stores the value that follows it.
  bool key(string_t& val) override {
    open_.back().key = std::move(val);
    return true;
  }
  bool end_object() override {
    // Must run before close, which moves the object into its parent.
    dropRepeatedKeys(open_.back().value.asObject());
    return close();
  }
  bool start_array(std::size_t) override { return open(JSONValue::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    failed = true;
    return false;
  }

  bool failed = false;

 private:
  struct Frame {
    JSONValue value;
    std::string key;
  };

  bool open(JSONValue container) {
    // Returning false stops the parser, so one container too many fails the whole parse. Exactly
    // maximumDepth nested containers are still accepted.
    if (open_.size() >= JSONValue::maximumDepth) return false;
    open_.push_back(Frame{std::move(container), {}});
    return true;
  }

  bool close() {
    // The value is moved out before the pop destroys its frame; put then sees the parent as the
    // innermost container.
    JSONValue done = std::move(open_.back().value);
    open_.pop_back();
    return put(std::move(done));
  }

  bool put(JSONValue value) {
    if (open_.empty()) {
      root = std::move(value);
      return true;
    }
    Frame& top = open_.back();
    if (top.value.isArray()) {
      top.value.asArray().push_back(std::move(value));
    } else {
      top.value.asObject().emplace_back(std::move(top.key), std::move(value));
      // A moved-from string has unspecified content, so it is reset to a known state.
      top.key.clear();
    }
    return true;
  }

  // Open containers from the outermost to the innermost. A push may relocate the frames, so no
  // reference to one is kept between events.
  std::vector<Frame> open_;
};

}  // namespace

// Strict mode demands that the text ends after one value, so "{} x" fails. Syntax errors, excess
// depth and library exceptions all give the same empty result.
std::optional<JSONValue> JSONValue::parse(std::string_view text) {
  Builder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if (!ok || builder.failed || !builder.root) return std::nullopt;
  return std::move(builder.root);
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

bool isDigitByte(char c) noexcept { return c >= '0' && c <= '9'; }

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJSONNumber(std::string_view t) noexcept {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  // Nothing more is consumed after a leading zero, so "01" stops at index 1 and fails the final
  // length test.
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && isDigitByte(t[i])) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (i >= n || !isDigitByte(t[i])) return false;
    while (i < n && isDigitByte(t[i])) ++i;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= n || !isDigitByte(t[i])) return false;
    while (i < n && isDigitByte(t[i])) ++i;
  }
  return i == n;
}

// A number as sign, significant digits d1 d2 ... (no leading or trailing zeros) and the
// power p in value = 0.d1d2... x 10^p. Zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t point = 0;
};

// Expects text that isJSONNumber accepted: it reads the first byte and the byte after "e" without
// a bounds check.
Decimal decimal(std::string_view t) {
  Decimal d;
  std::size_t i = 0;
  if (t[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::int64_t integerDigits = 0;
  bool leading = true;
  // Counts zeros before the first nonzero digit on both sides of the decimal point; "0.05" has
  // two.
  std::int64_t leadingZeros = 0;
  for (; i < t.size() && isDigitByte(t[i]); ++i) {
    ++integerDigits;
    if (leading && t[i] == '0') {
      ++leadingZeros;
      continue;
    }
    leading = false;
    d.digits.push_back(t[i]);
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && isDigitByte(t[i]); ++i) {
      if (leading && t[i] == '0') {
        ++leadingZeros;
        continue;
      }
      leading = false;
      d.digits.push_back(t[i]);
    }
  }
  std::int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (t[i] == '+' || t[i] == '-') negativeExponent = t[i++] == '-';
    constexpr std::int64_t cap = 1'000'000'000'000'000'000;  // far beyond any double
    for (; i < t.size(); ++i) {
      // Saturates instead of overflowing. Below cap / 10 the next step stays under cap, and cap
      // leaves room in 64 bits for adding the digit counts later.
      exponent = exponent >= cap / 10 ? cap : exponent * 10 + (t[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // For "0.050e2" there is 1 integer digit, 2 leading zeros and exponent 2, so point is 1 with
  // digits "5": 0.5 x 10^1 = 5.
  d.point = integerDigits - leadingZeros + exponent;
  // Makes "-0" equal to "0".
  if (d.digits.empty()) d.negative = false;
  return d;
}

std::strong_ordering compareMagnitude(const Decimal& a, const Decimal& b) {
  // Zero has no meaningful point, so it is settled first: below any nonzero magnitude and equal to
  // another zero.
  if (a.digits.empty() || b.digits.empty()) return !a.digits.empty() <=> !b.digits.empty();
  // The first digit is never zero, so the larger power wins whatever the digits: 9 is 0.9 x 10^1
  // and 10 is 0.1 x 10^2.
  if (a.point != b.point) return a.point <=> b.point;
  // With equal powers, byte order is numeric order: "12" is a prefix of "125" and sorts first, as
  // 0.12 < 0.125. Stripped trailing zeros make 1.0 and 1 agree.
  const int c = a.digits.compare(b.digits);
  return c <=> 0;
}

}  // namespace

std::strong_ordering JSONValue::compareNumbers(std::string_view a, std::string_view b) {
  if (a == b) return std::strong_ordering::equal;
  const bool validA = isJSONNumber(a);
  const bool validB = isJSONNumber(b);
  // Invalid texts come after valid ones and are ordered by their bytes among themselves.
  if (!validA || !validB) {
    if (validA != validB) return validA ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
  }
  const Decimal x = decimal(a);
  const Decimal y = decimal(b);
  if (x.negative != y.negative) return x.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  const auto magnitude = compareMagnitude(x, y);
  // Of two negatives the larger magnitude is the smaller number: for -3 and -2 the magnitude is
  // greater, so the result is less.
  if (x.negative) return 0 <=> magnitude;
  return magnitude;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JSONValue::Kind::null: return true;
    case JSONValue::Kind::boolean: return a.asBoolean() == b.asBoolean();
    // Compares by value, so 1.0 equals 1 although their texts differ.
    case JSONValue::Kind::number: return JSONValue::compareNumbers(a.numberText(), b.numberText()) == 0;
    case JSONValue::Kind::string: return a.asString() == b.asString();
    case JSONValue::Kind::array: return a.asArray() == b.asArray();
    // Member order does not matter. Keys are unique after parsing, so equal sizes and every key
    // found on the other side mean equal key sets.
    case JSONValue::Kind::object: {
      const auto& x = a.asObject();
      const auto& y = b.asObject();
      if (x.size() != y.size()) return false;
      for (const auto& [key, value] : x) {
        const JSONValue* other = b.find(key);
        if (other == nullptr || !(value == *other)) return false;
      }
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Appends to out while recursing through the value. A false result ends the whole write and leaves
// partial text in out. In lenient mode without a limit nothing fails: odd numbers are copied,
// invalid UTF-8 is re-encoded and excess nesting is cut.
class Writer {
 public:
  Writer(JSONValue::WriteOptions options, bool lenient, std::size_t limit = SIZE_MAX)
      : options_(options), lenient_(lenient), limit_(limit) {}

  // Set once the text passed the limit; writing then stops.
  bool tooLong = false;

  // depth is the number of containers already open around the value, so the outermost one is
  // written at depth 1.
  bool write(const JSONValue& value, std::size_t depth) {
    switch (value.kind()) {
      case JSONValue::Kind::null: out.append("null"); return true;
      case JSONValue::Kind::boolean: out.append(value.asBoolean() ? "true" : "false"); return true;
      case JSONValue::Kind::number:
        if (!lenient_ && !isJSONNumber(value.numberText())) return false;
        out.append(value.numberText());
        return true;
      case JSONValue::Kind::string: return writeString(value.asString());
      case JSONValue::Kind::array: return writeArray(value.asArray(), depth + 1);
      case JSONValue::Kind::object: return writeObject(value.asObject(), depth + 1);
    }
    return false;
  }

  std::string out;

 private:
  bool tooDeep(std::size_t depth) {
    if (depth <= JSONValue::maximumDepth) return false;
    if (lenient_) out.append("\xE2\x80\xA6");  // …
    return true;
  }

  void newline(std::size_t depth) {
    if (!options_.prettyPrinted) return;
    out.push_back('\n');
    out.append(depth * 2, ' ');
  }

  // Checked before every member and element, so the text passes the limit by at most one
  // scalar, key or indentation.
  bool withinLimit() {
    if (out.size() > limit_) tooLong = true;
    return !tooLong;
  }

  bool writeArray(const JSONValue::Array& elements, std::size_t depth) {
    // A strict write fails here; a lenient one goes on, with the ellipsis standing for the whole
    // container.
    if (tooDeep(depth)) return lenient_;
    out.push_back('[');
    bool first = true;
    for (const JSONValue& element : elements) {
      if (!first) out.push_back(',');
      first = false;
      newline(depth);
      if (!withinLimit() || !write(element, depth)) return false;
    }
    // Empty arrays stay "[]" even when pretty printed. depth is at least 1 here, so the
    // subtraction cannot wrap.
    if (!elements.empty()) newline(depth - 1);
    out.push_back(']');
    return true;
  }

  bool writeObject(const JSONValue::Object& members, std::size_t depth) {
    if (tooDeep(depth)) return lenient_;
    const auto before = [](const JSONValue::Member& a, const JSONValue::Member& b) {
      return JSONValue::keyBefore(a.first, b.first);
    };
    // Stays empty when the members can be written as they stand, which spares the allocation for
    // objects already in order.
    std::vector<const JSONValue::Member*> order;
    if (options_.sortedKeys && !std::is_sorted(members.begin(), members.end(), before)) {
      order.reserve(members.size());
      for (const auto& member : members) order.push_back(&member);
      std::stable_sort(order.begin(), order.end(),
                       [&](const JSONValue::Member* a, const JSONValue::Member* b) { return before(*a, *b); });
    }
    const auto at = [&](std::size_t i) { return order.empty() ? &members[i] : order[i]; };
    out.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const JSONValue::Member* member = at(i);
      if (!first) out.push_back(',');
      first = false;
      newline(depth);
      if (!withinLimit() || !writeString(member->first)) return false;
      out.append(options_.prettyPrinted ? ": " : ":");
      if (!write(member->second, depth)) return false;
    }
    if (!members.empty()) newline(depth - 1);
    out.push_back('}');
    return true;
  }

  bool writeString(std::string_view text) {
    // Declared outside the block below because text may end up viewing it until the function
    // returns.
    std::string repaired;
    if (!unicode::isValidUtf8(text)) {
      if (!lenient_) return false;
      for (std::size_t pos = 0; pos < text.size();) unicode::appendUtf8(repaired, unicode::decodeNext(text, pos));
      text = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;  // start of the run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      // Bytes from 0x80 up pass through, so multi-byte characters are written unescaped.
      if (byte >= 0x20 && byte != '"' && byte != '\\' && (byte != '/' || !options_.escapeSlashes)) continue;
      // Flushes the unescaped run before this byte. For a"b the run "a" goes out here, then the
      // escaped quote, and "b" follows after the loop.
      out.append(text.data() + plain, i - plain);
      plain = i + 1;
      switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          out.append("\\u00");
          out.push_back(hex[byte >> 4]);
          out.push_back(hex[byte & 0xF]);
      }
    }
    out.append(text.data() + plain, text.size() - plain);
    out.push_back('"');
    return true;
  }

  JSONValue::WriteOptions options_;
  bool lenient_;
  std::size_t limit_;
};

}  // namespace

std::optional<std::string> JSONValue::write(WriteOptions options) const {
  Writer writer(options, /*lenient=*/false);
  if (!writer.write(*this, 0)) return std::nullopt;
  return std::move(writer.out);
}

Result<std::string, JSONValue::WriteFailure> JSONValue::write(WriteOptions options, std::size_t limitBytes) const {
  Writer writer(options, /*lenient=*/false, limitBytes);
  // The size is tested again because the writer checks it only before members and elements. A lone
  // true under a limit of 3 is written in full and caught here.
  if (!writer.write(*this, 0) || writer.out.size() > limitBytes) {
    // Text over the limit is reported as tooLong even if the write stopped for another reason.
    return fail(writer.tooLong || writer.out.size() > limitBytes ? WriteFailure::tooLong : WriteFailure::invalid);
  }
  return std::move(writer.out);
}

// Sorted keys make objects that differ only in member order print alike. The result of the write
// can be ignored, as a lenient write without a limit does not fail.
std::string JSONValue::description() const {
  Writer writer(WriteOptions{.prettyPrinted = false, .sortedKeys = true, .escapeSlashes = false}, /*lenient=*/true);
  (void)writer.write(*this, 0);
  return std::move(writer.out);
}

// GoogleTest finds this overload by its name and prints values with it in failure messages.
void PrintTo(const JSONValue& value, std::ostream* out) { *out << value.description(); }

std::ostream& operator<<(std::ostream& out, const JSONValue& value) { return out << value.description(); }

}  // namespace morvelt::transform

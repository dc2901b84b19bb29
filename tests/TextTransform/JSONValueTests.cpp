/*
 * Holds the JSON value type to strict parsing, exact number comparison and writing that can fail.
 * Texts go through parse() and come back through write(), so most tables compare text with text.
 * Numbers keep their spelling on that way and are compared by value only when two of them meet.
 * Values can also be built without the parser, which is how the last tests reach states that the
 * writer has to refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextTransform/JSONValue.h"

using morvelt::transform::JSONValue;

namespace {
// The two placeholders keep a failed parse apart from a failed write. Neither is JSON, so neither
// can equal an expected text.
std::string compact(std::string_view text) {
  const auto value = JSONValue::parse(text);
  if (!value) return "<no value>";
  return value->write().value_or("<no text>");
}
}  // namespace

TEST(JSONValue, ParsesDocumentsAndFragments) {
  struct Row {
    const char* text;
    const char* compact;  // nullptr: does not parse
  };
  // Numbers come back as they were spelled (2.50, -0.0e+3), and plain write() keeps "b" before "a"
  // as in the input. For a repeated key the last value wins, so {"a": 1, "a": 2, "b": 3} becomes
  // {"a":2,"b":3}.
  const Row rows[] = {
      {R"({"b": [1, 2.50, -0.0e+3], "a": {"x": null}})", R"({"b":[1,2.50,-0.0e+3],"a":{"x":null}})"},
      {"  42  ", "42"},
      {R"("text")", R"("text")"},
      {"true", "true"},
      {"null", "null"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"({"a": 1, "a": 2, "b": 3})", R"({"a":2,"b":3})"},
      {"", nullptr},
      {"   ", nullptr},
      {"[1,]", nullptr},
      {"{'a': 1}", nullptr},
      {"01", nullptr},
      {"1 2", nullptr},
      {"NaN", nullptr},
      {"1e400", nullptr},
      {"\"\xC3\x28\"", nullptr},  // invalid UTF-8 inside a string
      {R"("\ud800")", nullptr},   // lone surrogate
      {"// c\n1", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    if (row.compact == nullptr) {
      EXPECT_FALSE(JSONValue::parse(row.text).has_value());
    } else {
      EXPECT_EQ(compact(row.text), row.compact);
    }
  }
}

TEST(JSONValue, BooleansAreNotNumbers) {
  const auto value = JSONValue::parse("[true, 1, false, 0]");
  ASSERT_TRUE(value);
  const auto& items = value->asArray();
  EXPECT_TRUE(items[0].isBoolean());
  EXPECT_TRUE(items[1].isNumber());
  // Without separate kinds, true and 1 would compare equal, as would false and 0.
  EXPECT_NE(items[0], items[1]);
  EXPECT_NE(items[2], items[3]);
}

TEST(JSONValue, NumbersCompareByExactValue) {
  struct Row {
    const char* a;
    const char* b;
    int order;  // -1, 0, 1
  };
  // 9007199254740993 is 2^53 + 1, which a double rounds to the number below it, so a comparison
  // through double would miss that difference. The 21-digit exponents do not fit in 64 bits
  // either; they still have to order as huge and as tiny but above zero. Signs matter only for
  // nonzero values: -0 equals 0.
  const Row rows[] = {
      {"1", "1.0", 0},
      {"100", "1e2", 0},
      {"0.0123", "1.23E-2", 0},
      {"-0", "0", 0},
      {"0.000", "-0e10", 0},
      {"9007199254740993", "9007199254740992.0", 1},
      {"123456789012345678901234567890", "123456789012345678901234567891", -1},
      {"-2", "-10", 1},
      {"-1", "0", -1},
      {"0.5", "0.05", 1},
      {"12", "123", -1},
      {"1e999999999999999999999", "1e5", 1},
      {"1e-999999999999999999999", "0", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    const auto order = JSONValue::compareNumbers(row.a, row.b);
    // Only the sign of the result counts, so it is folded to -1, 0 or 1 first. Swapping the
    // operands must negate it.
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, row.order);
    const auto reverse = JSONValue::compareNumbers(row.b, row.a);
    EXPECT_EQ(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -row.order);
  }
  EXPECT_EQ(*JSONValue::parse("9007199254740993"), *JSONValue::parse("9007199254740993.0"));
  EXPECT_NE(*JSONValue::parse("9007199254740993"), *JSONValue::parse("9007199254740992.0"));
}

TEST(JSONValue, EqualityIgnoresMemberOrder) {
  // Members are matched by key and numbers by value, so 1 equals 1.0 here. Arrays stay sensitive
  // to order.
  EXPECT_EQ(*JSONValue::parse(R"({"a": 1, "b": [true, "x"]})"), *JSONValue::parse(R"({"b": [true, "x"], "a": 1.0})"));
  EXPECT_NE(*JSONValue::parse(R"({"a": 1})"), *JSONValue::parse(R"({"a": 1, "b": 2})"));
  EXPECT_NE(*JSONValue::parse(R"(["a", "b"])"), *JSONValue::parse(R"(["b", "a"])"));
  // No Unicode normalisation: é precomposed and decomposed differ.
  EXPECT_NE(*JSONValue::parse("\"\xC3\xA9\""), *JSONValue::parse("\"e\xCC\x81\""));
}

TEST(JSONValue, WritesPrettySortedAndUnescapedSlashes) {
  const auto value =
      JSONValue::parse(R"({"b": {"url": "a/b", "t": "q\"\\\n\u0001"}, "B": [], "a": [1, {}], "ab": {}})");
  ASSERT_TRUE(value);
  const auto pretty = value->write({.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = false});
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*pretty,
            "{\n"
            "  \"B\": [],\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"ab\": {},\n"
            "  \"b\": {\n"
            "    \"t\": \"q\\\"\\\\\\n\\u0001\",\n"
            "    \"url\": \"a/b\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(JSONValue::string("a/b").write({.escapeSlashes = true}), R"("a\/b")");
  // Non-ASCII text is written as it is.
  EXPECT_EQ(JSONValue::string("привіт").write(), "\"привіт\"");
  // Sorting is by UTF-8 bytes: "é" (C3 A9) after "z".
  EXPECT_EQ(JSONValue::parse(R"({"é": 1, "z": 2})")->write({.sortedKeys = true}), R"({"z":2,"é":1})");
}

TEST(JSONValue, WriterRefusesWhatIsNotJSON) {
  // number() and string() accept these texts without complaint; the check happens in write(), so a
  // caller has to handle an empty result there.
  EXPECT_FALSE(JSONValue::number("nan").write());
  EXPECT_FALSE(JSONValue::number("1.").write());
  EXPECT_FALSE(JSONValue::string("\xFF").write());
  EXPECT_TRUE(JSONValue::number(-12).write() == "-12");
  // description() gives text even where write() refuses: the invalid byte is replaced by U+FFFD,
  // whose UTF-8 form is EF BF BD.
  EXPECT_EQ(JSONValue::string("\xFF").description(), "\"\xEF\xBF\xBD\"");
}

TEST(JSONValue, NestingIsCappedInParsingAndWriting) {
  const std::size_t cap = JSONValue::maximumDepth;
  // A depth of 2 gives [[]], so the argument is exactly the number of nested arrays.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(JSONValue::parse(nested(cap)).has_value());
  EXPECT_FALSE(JSONValue::parse(nested(cap + 1)).has_value());
  // A very deep document is refused without exhausting the stack.
  EXPECT_FALSE(JSONValue::parse(nested(1'000'000)).has_value());

  JSONValue deep = *JSONValue::parse(nested(cap));
  EXPECT_TRUE(deep.write().has_value());
  // Wrapping a value of the permitted depth gives cap + 1 without going through the parser, so the
  // writer needs its own limit. deep is moved from here, which is why its write is checked before.
  JSONValue deeper = JSONValue::array({std::move(deep)});
  EXPECT_FALSE(deeper.write().has_value());
  EXPECT_FALSE(deeper.description().empty());
}

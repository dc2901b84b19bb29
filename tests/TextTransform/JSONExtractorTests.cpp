/*
 * Checks how JSON is found in pasted text, from a whole document or a fenced block down to an
 * object inside a log line. found() runs the complete search and turns its result into text that a
 * table can compare. The later tests call single steps directly: bracket matching, the capped
 * scan, fences, the mending of broken strings and the check for a substantial value.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextTransform/JSONExtractor.h"

using namespace morvelt::transform;

namespace {
// The compact text of what the extractor finds, or "-" for nothing.
std::string found(std::string_view text) {
  // description() writes compact JSON with sorted keys, so a row expects "a" before "b" whatever
  // the input order. No JSON text is a bare "-", so the placeholder cannot be mistaken for a
  // value.
  const auto value = JSONExtractor::value(text);
  return value ? value->description() : "-";
}
}  // namespace

TEST(JSONExtractor, FindsTheValueInWhatUsersCopy) {
  struct Row {
    const char* name;
    std::string text;
    const char* value;
  };
  // A whole text may be a scalar, but a scalar in a fence or an array of scalars in prose is
  // passed over. A string is unwrapped when it holds an object, while "12" stays a string. A line
  // break inside a string goes together with the indentation after it and no space replaces it,
  // hence "first halfsecond half".
  const Row rows[] = {
      {"whole object", R"({"b": 1, "a": [true, null]})", R"({"a":[true,null],"b":1})"},
      {"whole scalar", " 42 ", "42"},
      {"whole string", R"("plain")", R"("plain")"},
      {"escaped JSON string", R"("{\"a\": 1}")", R"({"a":1})"},
      {"escaped scalar stays a string", R"("12")", R"("12")"},
      {"fenced with language", "Here you go:\n```json\n{\"ok\": true}\n```\nThanks", R"({"ok":true})"},
      {"four backticks", "````\n[1, [2]]\n````", "[1,[2]]"},
      {"scalar block skipped", "```\n42\n```\ntext\n```\n{\"n\": 2}\n```", R"({"n":2})"},
      {"prose block skipped", "```\nnot json\n```\n```js\n{\"n\": 3}\n```", R"({"n":3})"},
      {"unclosed fence", "look:\n```json\n{\"open\": 1}", R"({"open":1})"},
      {"JSON on the fence line", "```{\"inline\": [1]}```", R"({"inline":[1]})"},
      {"log line", "2024-05-01 INFO request {\"id\": 7, \"tags\": [\"a\"]} done", R"({"id":7,"tags":["a"]})"},
      {"footnotes are not JSON", "As shown [1] and [2], see {} too.", "-"},
      {"array of scalars is not substantial", "values [1, 2, 3] here", "-"},
      {"brackets inside strings", R"(log {"msg": "a } and ] and \" quote", "n": 1} end)",
       R"({"msg":"a } and ] and \" quote","n":1})"},
      {"string broken over lines", "{\"text\": \"first half\n    second half\"}",
       R"({"text":"first halfsecond half"})"},
      {"broken string in a log line", "note {\"a\": \"x\r\n  y\"} tail", R"({"a":"xy"})"},
      {"repair of the whole text gives a scalar", "\"broken\n  string\"", "-"},
      {"nothing at all", "just words", "-"},
      {"empty", "", "-"},
  };
  for (const Row& row : rows) EXPECT_EQ(found(row.text), row.value) << row.name;
}

TEST(JSONExtractor, MismatchedBracketCountsAsACandidateAndMovesOneByte) {
  // The result is the index of the closing bracket itself, not one past it: the ten bytes of {"a":
  // "}"} give 9. Brackets and escaped quotes inside strings do not count.
  EXPECT_EQ(JSONExtractor::balancedEnd("{ ] }", 0), std::nullopt);
  EXPECT_EQ(JSONExtractor::balancedEnd(R"({"a": "}"})", 0), 9u);
  EXPECT_EQ(JSONExtractor::balancedEnd(R"([{"a": "\"]"}])", 0), 13u);
  // The "{" fails; the "[" just after it is then tried and found.
  EXPECT_EQ(found(R"(x {[{"a": 1}] y)"), R"([{"a":1}])");
}

TEST(JSONExtractor, EmbeddedScanTriesAtMostSixtyFourCandidates) {
  const std::string object = R"({"late": true})";
  std::string sixtyFour;
  // Each "[i]" is balanced but not substantial, so it uses up one try and the scan goes on.
  for (int i = 0; i < 64; ++i) sixtyFour += "[" + std::to_string(i) + "] ";
  // Cutting five characters removes "[63] ", which makes the object candidate 64. With the full
  // prefix it is number 65 and stays unseen.
  EXPECT_EQ(found(sixtyFour.substr(0, sixtyFour.size() - 5) + object), R"({"late":true})");  // 63 before it
  EXPECT_EQ(found(sixtyFour + object), "-");
  // Only the repair of the whole text remains after the 64: it does not make this text JSON.
  EXPECT_EQ(JSONExtractor::firstEmbedded(sixtyFour + object), std::nullopt);
}

TEST(JSONExtractor, FencesAndRepairs) {
  // A fence is a half-open range: backticks at 7, 8 and 9 give {7, 10}. The run is measured from
  // the start offset, so six backticks searched from 2 give {2, 6}.
  EXPECT_EQ(JSONExtractor::fence("a `` b ```c", 0), (std::pair<std::size_t, std::size_t>{7, 10}));
  EXPECT_EQ(JSONExtractor::fence("``````", 2), (std::pair<std::size_t, std::size_t>{2, 6}));
  EXPECT_EQ(JSONExtractor::fence("`` ``", 0), std::nullopt);
  EXPECT_EQ(JSONExtractor::repair(R"({"a": "b"})"), std::nullopt);
  // Line breaks between tokens stay, and the escaped quote does not end the string.
  EXPECT_EQ(JSONExtractor::repair("[\n\"a\n \t\nb\\\"c\n d\"\n]"), "[\n\"ab\\\"cd\"\n]");
}

TEST(JSONExtractor, SubstantialValues) {
  // The parse result is dereferenced unchecked, so each text passed here has to be valid JSON.
  const auto substantial = [](const char* text) { return JSONExtractor::isSubstantial(*JSONValue::parse(text)); };
  EXPECT_TRUE(substantial(R"({"a": 1})"));
  EXPECT_TRUE(substantial("[1, []]"));
  EXPECT_FALSE(substantial("{}"));
  EXPECT_FALSE(substantial("[]"));
  EXPECT_FALSE(substantial("[1, \"a\"]"));
  EXPECT_FALSE(substantial("\"x\""));
}

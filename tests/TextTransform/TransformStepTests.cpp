/*
 * Pins down the names, validity, equality and JSON form of transform steps and chains. Recipes are
 * stored by name and an unknown name makes a whole list fail to decode, so a change in the name
 * table would make stored steps unreadable. Encoding is checked against parsed JSON, decoding
 * against tables of accepted and refused input, and round trips tie the two together. Separators
 * and templates are kept in their escaped form throughout; unescape is tested on its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TextTransform/TextTransform.h"
#include "TextTransform/TransformStep.h"

using namespace morvelt::transform;
using morvelt::Uuid;

TEST(BuiltinRecipe, NamesAreExactAndInOrder) {
  const char* names[] = {"base64Decode",
                         "base64Encode",
                         "urlDecode",
                         "urlEncode",
                         "jsonPretty",
                         "unixTime",
                         "linesToCommaList",
                         "wordsToLines",
                         "collapseSpaces",
                         "unwrapPDF",
                         "joinLines",
                         "dedent",
                         "linesJoinedBySemicolon",
                         "linesJoinedBySpace",
                         "linesJoinedByTab",
                         "linesJoinedByBlankLine",
                         "splitByComma",
                         "splitBySemicolon",
                         "splitByTab",
                         "sqlFormat"};
  // Has to stop the test on a mismatch, as the loop indexes names by the size of
  // allBuiltinRecipes.
  ASSERT_EQ(std::size(names), allBuiltinRecipes.size());
  for (std::size_t i = 0; i < allBuiltinRecipes.size(); ++i) {
    EXPECT_EQ(rawValue(allBuiltinRecipes[i]), names[i]);
    // The lookup is checked in both directions, so two recipes cannot share a name.
    EXPECT_EQ(builtinRecipe(names[i]), allBuiltinRecipes[i]);
  }
  // Lookup is exact: other letter case, a space at either end or an empty name finds nothing.
  for (const char* near : {"Base64Decode", "base64decode", "base64Decode ", " dedent", "", "SQLFORMAT"}) {
    EXPECT_EQ(builtinRecipe(near), std::nullopt) << near;
  }
}

TEST(TextTransform, UnescapesOnlyNewlineTabAndBackslash) {
  struct Row {
    const char* stored;
    const char* used;
  };
  // Stored texts are read once from left to right. In "\\\\n", two backslashes and an n, the first
  // backslash takes the second, so the n stays a plain letter. Three backslashes become two: a
  // pair gives one and the last, with nothing after it, stays. An unknown escape such as \x or \r
  // keeps its backslash.
  const Row rows[] = {
      {"\\n", "\n"},
      {"\\t", "\t"},
      {"\\\\", "\\"},
      {"\\", "\\"},
      {"\\x", "\\x"},
      {"\\r", "\\r"},
      {"a\\nb\\", "a\nb\\"},
      {"\\\\n", "\\n"},
      {", ", ", "},
      {"", ""},
      {"\\\\\\", "\\\\"},
      // An accented n is one character, so it is not the "n" escape.
      {"\\n\xCC\x83", "\\n\xCC\x83"},
  };
  for (const Row& row : rows) EXPECT_EQ(TextTransform::unescape(row.stored), row.used) << row.stored;
}

TEST(TransformStep, ValidityOfEachKindOfStep) {
  struct Row {
    TransformStep step;
    bool valid;
  };
  // Split and join need just a separator that is not empty; a lone backslash will do. Replace
  // needs a pattern that compiles and a template whose references all exist. "\\$1" is valid
  // without any group because the escaped dollar is literal text, while a dollar with no group
  // after it is refused.
  const Row rows[] = {
      {TransformStep::split(""), false},
      {TransformStep::join(""), false},
      {TransformStep::split(" "), true},
      {TransformStep::join("\\"), true},
      {TransformStep::replace("(ab", "", false), false},
      {TransformStep::replace("[", "", true), false},
      {TransformStep::replace("(a)(b)", "$2$1", false), true},
      {TransformStep::replace("(?<word>\\w+)", "<${word}>", false), true},
      {TransformStep::replace("a", "\\$1", false), true},
      {TransformStep::replace("(a)", "$2", false), false},  // no second group
      {TransformStep::replace("(a)", "$x", false), false},
      {TransformStep::replace("(a)", "cost: $", false), false},
      {TransformStep::replace("(a)", "${missing}", false), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.step.hasValidPattern(), row.valid) << testing::PrintToString(row.step);
  }
  // A recipe has no pattern or separator that could be wrong, so each one counts as valid.
  for (BuiltinRecipe recipe : allBuiltinRecipes) EXPECT_TRUE(TransformStep::builtin(recipe).hasValidPattern());
}

TEST(TransformStep, EqualityTreatsCanonicallyEquivalentTextsAsEqual) {
  // The same accented letter as one code point and as "e" plus a combining accent, written as
  // bytes so that the spelling stays visible.
  EXPECT_EQ(TransformStep::split("\xC3\xA9"), TransformStep::split("e\xCC\x81"));
  // The same text in another kind of step is a different step, and so is the same replace with
  // another case flag.
  EXPECT_NE(TransformStep::split(","), TransformStep::join(","));
  EXPECT_NE(TransformStep::replace("a", "b", false), TransformStep::replace("a", "b", true));
  EXPECT_NE(TransformStep::builtin(BuiltinRecipe::joinLines),
            TransformStep::builtin(BuiltinRecipe::linesJoinedBySpace));
}

TEST(TransformStep, StoredFormIsOneMemberObjects) {
  const std::vector<TransformStep> steps{TransformStep::builtin(BuiltinRecipe::urlDecode),
                                         TransformStep::replace("a/b", "\"$0\"", true), TransformStep::split("\\n"),
                                         TransformStep::join(", ")};
  // Both sides are parsed first, so key order, spacing and the way "/" is escaped do not matter.
  // The separator appears as "\\n" in the JSON, which is a backslash and an n: the escaped form is
  // stored, not a line feed.
  EXPECT_EQ(nlohmann::json::parse(encodeSteps(steps)), nlohmann::json::parse(R"([
    {"builtin": {"_0": "urlDecode"}},
    {"replace": {"pattern": "a/b", "with": "\"$0\"", "caseInsensitive": true}},
    {"split": {"by": "\\n"}},
    {"join": {"with": ", "}}])"));
}

TEST(TransformStep, DecodingAcceptsOnlyTheStoredForm) {
  struct Row {
    const char* json;
    std::optional<TransformStep> step;  // nothing: the list fails to decode
  };
  // An object must hold exactly one known kind. Unknown keys are ignored, both beside the kind and
  // among its fields, but no kind or two kinds is an error. Fields are all required and strictly
  // typed: 0 does not pass for false, nor 3 for a name. The outermost value must be an array, and
  // the last row fails because its array is never closed.
  const Row rows[] = {
      {R"([{"split": {"by": ","}, "note": 1}])", TransformStep::split(",")},
      {R"([{"replace": {"caseInsensitive": false, "with": "", "pattern": "x", "extra": 0}}])",
       TransformStep::replace("x", "", false)},
      {R"([{"split": {"by": ","}, "join": {"with": ","}}])", std::nullopt},
      {R"([{"note": 1}])", std::nullopt},
      {R"([{}])", std::nullopt},
      {R"([{"builtin": {"_0": "Dedent"}}])", std::nullopt},
      {R"([{"builtin": {"_0": 3}}])", std::nullopt},
      {R"([{"builtin": "dedent"}])", std::nullopt},
      {R"([{"replace": {"pattern": "x", "with": ""}}])", std::nullopt},
      {R"([{"replace": {"pattern": "x", "with": "", "caseInsensitive": 0}}])", std::nullopt},
      {R"([{"join": {"by": ","}}])", std::nullopt},
      {R"({"split": {"by": ","}})", std::nullopt},
      {R"([{"split": {"by": ","}})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto decoded = decodeSteps(row.json);
    if (row.step) {
      // Fatal, because value() is read next and needs a successful result.
      ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
      EXPECT_EQ(decoded.value(), std::vector<TransformStep>{*row.step});
    } else {
      EXPECT_FALSE(decoded.ok());
    }
  }
  // The message is compared word for word, so rewording it breaks this test.
  EXPECT_EQ(decodeSteps(R"([{"split": {"by": ","}, "join": {"with": ","}}])").error().describe(),
            "Invalid number of keys found, expected one.");
  // One unknown recipe sinks the whole list.
  EXPECT_FALSE(decodeSteps(R"([{"split": {"by": ","}}, {"builtin": {"_0": "rot13"}}])").ok());
  // Converting a single step through nlohmann::json throws, whereas decodeSteps reports the same
  // kind of error in its result.
  EXPECT_THROW((void)nlohmann::json::parse(R"({"x": 1})").get<TransformStep>(), nlohmann::json::exception);
}

TEST(TransformStep, EveryStepSurvivesARoundTrip) {
  std::vector<TransformStep> steps;
  for (BuiltinRecipe recipe : allBuiltinRecipes) steps.push_back(TransformStep::builtin(recipe));
  steps.push_back(TransformStep::replace("(\\d+)\\s*€", "€$1 — «ok»", true));
  steps.push_back(TransformStep::replace("", "", false));
  // Escaped texts must come back as they were given, two backslashes here and a backslash with a t
  // below, not as one backslash and a tab.
  steps.push_back(TransformStep::split("\\\\"));
  steps.push_back(TransformStep::join("\\t"));
  const auto decoded = decodeSteps(encodeSteps(steps));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value(), steps);
}

TEST(TransformChain, JSONFormWithUpperCaseIdentifier) {
  // parse gives an optional, dereferenced unchecked because the literal is a well-formed
  // identifier. It is in lower case while the output is expected in upper case.
  const TransformChain chain{
      *Uuid::parse("5b0d1c1e-8f3a-4c2b-9d7e-0a1b2c3d4e5f"), "Tidy", {TransformStep::builtin(BuiltinRecipe::dedent)}};
  const auto j = nlohmann::json::parse(encodeChain(chain));
  EXPECT_EQ(j.at("id"), "5B0D1C1E-8F3A-4C2B-9D7E-0A1B2C3D4E5F");
  EXPECT_EQ(j.at("name"), "Tidy");
  const auto decoded = decodeChain(encodeChain(chain));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value(), chain);

  // Reading accepts lower-case identifiers too, and an empty name or an empty list of steps is
  // allowed. Leaving either key out is not, as the last two lines show, and neither is a shortened
  // identifier.
  EXPECT_TRUE(decodeChain(R"({"id": "5b0d1c1e-8f3a-4c2b-9d7e-0a1b2c3d4e5f", "name": "", "steps": []})").ok());
  EXPECT_FALSE(decodeChain(R"({"id": "5b0d1c1e", "name": "", "steps": []})").ok());
  EXPECT_FALSE(decodeChain(R"({"id": "5b0d1c1e-8f3a-4c2b-9d7e-0a1b2c3d4e5f", "steps": []})").ok());
  EXPECT_FALSE(decodeChain(R"({"id": "5b0d1c1e-8f3a-4c2b-9d7e-0a1b2c3d4e5f", "name": "x"})").ok());
}

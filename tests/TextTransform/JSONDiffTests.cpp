/*
 * Compares pairs of JSON texts and checks the list of added, removed and changed values, each
 * under a path from the root. TextDiff::json() gives the plain list, or nothing when either side
 * does not parse; TextDiff::jsonComparison() also reports the bytes counted against a budget and
 * whether the list is complete. The later tests push nesting depth and output size to their
 * limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTransform/TextDiff.h"

namespace {

using morvelt::transform::JSONChange;
using morvelt::transform::TextDiff;

// The first argument is the path; changed() then takes the older value before the newer one.
JSONChange added(const char* p, const char* v) { return JSONChange::added(p, v); }
JSONChange removed(const char* p, const char* v) { return JSONChange::removed(p, v); }
JSONChange changed(const char* p, const char* o, const char* n) { return JSONChange::changed(p, o, n); }

TEST(JSONDiff, ComparesValueByValue) {
  struct Row {
    const char* older;
    const char* newer;
    std::vector<JSONChange> expected;
  };
  // The root is "$"; plain names join with dots, other keys are quoted in brackets. Arrays compare
  // by index, not by best match: [1, 2, 3] against [1, 3] is a change at [1] from 2 to 3 and a
  // removal at [2]. Numbers compare by value, so 100 equals 1e2. Members are reported in key
  // order, "B" before "ab", and values are written compactly with sorted keys.
  const Row rows[] = {
      {R"({"a": [1, {"b": null}]})", R"({"a":[1,{"b":null}]})", {}},
      {"1", "2", {changed("$", "1", "2")}},
      {R"("x")", R"("y")", {changed("$", R"("x")", R"("y")")}},
      {R"({"a": 1})", R"({"a": true})", {changed("a", "1", "true")}},
      {R"({"a": 1})", R"({"a": 1.0})", {}},
      {R"({"a": 100})", R"({"a": 1e2})", {}},
      {"true", "true", {}},
      {"true", "false", {changed("$", "true", "false")}},
      {"null", "0", {changed("$", "null", "0")}},
      {R"({"a": {"b": 1}})", R"({"a": {"b": 2}})", {changed("a.b", "1", "2")}},
      {"[1, 2]", "[1, 2, 3]", {added("[2]", "3")}},
      {"[1, 2, 3]", "[1, 3]", {changed("[1]", "2", "3"), removed("[2]", "3")}},
      {R"([[1], {"k": [true]}])",
       R"([[2], {"k": [false]}])",
       {changed("[0][0]", "1", "2"), changed("[1].k[0]", "true", "false")}},
      {R"({"a": {"x-y": 1}})", R"({"a": {"x-y": 2}})", {changed(R"(a["x-y"])", "1", "2")}},
      {R"({"1st": 1})", R"({"1st": 2})", {changed(R"(["1st"])", "1", "2")}},
      {R"({"a b": 1})", R"({})", {removed(R"(["a b"])", "1")}},
      {R"({"": 1})", R"({"": 2})", {changed(R"([""])", "1", "2")}},
      {R"({"ключ": 1, "_k9": 1})", R"({"ключ": 2, "_k9": 2})", {changed("_k9", "1", "2"), changed("ключ", "1", "2")}},
      {R"({"a": 1})", R"({"B": 1, "a": 1, "ab": 1})", {added("B", "1"), added("ab", "1")}},
      {"{}", "[]", {changed("$", "{}", "[]")}},
      {R"({"gone": {"z": 1, "a": "s/t"}})", "{}", {removed("gone", R"({"a":"s/t","z":1})")}},
      {R"({"a": [1]})", R"({"a": {"0": 1}})", {changed("a", "[1]", R"({"0":1})")}},
      {R"({"q\"k": 1})", R"({"q\"k": 2})", {changed(R"(["q\"k"])", "1", "2")}},
  };
  for (const auto& row : rows) {
    const auto got = TextDiff::json(row.older, row.newer);
    // Must stop here on failure, since the next line dereferences the result.
    ASSERT_TRUE(got.has_value()) << row.older << " | " << row.newer;
    EXPECT_EQ(*got, row.expected) << row.older << " | " << row.newer;
  }
}

TEST(JSONDiff, AnswersNothingWhenEitherSideIsNotJSON) {
  // Besides broken syntax, a second document after the first is refused, and so is well-formed
  // nesting of 600 levels, which is over the parser's limit.
  const std::pair<std::string, std::string> rows[] = {
      {"", "1"},
      {"1", ""},
      {"{", "{}"},
      {"{}", "not json"},
      {"[1,]", "[1]"},
      {"{} {}", "{}"},
      {std::string(600, '[') + std::string(600, ']'), "[]"},
  };
  for (const auto& [older, newer] : rows) {
    EXPECT_FALSE(TextDiff::json(older, newer).has_value()) << older.substr(0, 40) << " | " << newer;
  }
}

TEST(JSONDiff, DeepButAllowedDocumentsCompare) {
  // 500 levels of nesting are within the parser's limit and compare without trouble.
  const std::string a = std::string(500, '[') + "1" + std::string(500, ']');
  const std::string b = std::string(500, '[') + "2" + std::string(500, ']');
  const auto got = TextDiff::json(a, b);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);
  std::string path;
  // The root's "$" is left out once a step follows it, so the path is just 500 times "[0]".
  for (int k = 0; k < 500; ++k) path += "[0]";
  EXPECT_EQ((*got)[0], changed(path.c_str(), "1", "2"));
}

TEST(JSONDiff, ABudgetBoundsWhatTheComparisonBuilds) {
  // Documents nested 500 deep under a 60-byte key: each change at the bottom carries a path of
  // some 30,000 bytes. Thousands of them would take hundreds of megabytes; the budget stops
  // the comparison with the changes found so far.
  const std::string key(60, 'k');
  std::string open;
  std::string close;
  for (int level = 0; level < 500; ++level) {
    open += "{\"" + key + "\":";
    close += "}";
  }
  std::string numbers = "[";
  // Against the empty array on the other side, each of the 3000 numbers is one removal.
  for (int k = 0; k < 3000; ++k) numbers += (k > 0 ? "," : "") + std::to_string(k);
  numbers += "]";
  const auto got = TextDiff::jsonComparison(open + numbers + close, open + "[]" + close);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->complete);
  EXPECT_LE(got->bytes, TextDiff::jsonBudget);
  // Both bounds matter: the list must be cut short, but what was found before the cut must be
  // kept.
  ASSERT_GT(got->changes.size(), 100u);
  EXPECT_LT(got->changes.size(), 3000u);
  // The numbers equal their indexes, so the second change being "1" shows that removals come in
  // index order.
  EXPECT_EQ(got->changes[1].as<JSONChange::Removed>()->value, "1");
  // 500 keys of 60 bytes with 499 dots between them make 30,499 bytes, and "[1]" adds 3.
  EXPECT_EQ(got->changes[1].path().size(), 500 * 61 - 1 + 3);
  EXPECT_TRUE(got->changes[1].path().ends_with(key + "[1]"));

  // The rule on a small budget: the changes before the first one that does not fit.
  const auto two = TextDiff::jsonComparison("[1, 2, 3]", "[4, 5, 6]", 2 * (sizeof(JSONChange) + 5));
  // A change costs its own size plus its text: "[0]" is 3 bytes and the two values 1 each, which
  // gives the 5. The budget fits exactly two, so reaching it is allowed and the third change is
  // dropped.
  ASSERT_TRUE(two);
  EXPECT_EQ(two->changes, (std::vector<JSONChange>{changed("[0]", "1", "4"), changed("[1]", "2", "5")}));
  EXPECT_FALSE(two->complete);
  const auto all = TextDiff::jsonComparison("[1, 2, 3]", "[4, 5, 6]");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->complete);
  EXPECT_EQ(all->changes.size(), 3u);
}

}  // namespace

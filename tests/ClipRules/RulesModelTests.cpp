#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClipRules/RulesModel.h"
#include "support/TinyLayout.h"

namespace morvelt::rules::RulesModel {
namespace {

Uuid id(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return *Uuid::parse(text);
}

ExceptionRow hard(int n, std::string scope, std::int64_t createdAt, std::optional<std::string> word = "w") {
  ExceptionRow row;
  row.id = id(n);
  row.kind = ExceptionRow::Kind::hardSkip;
  row.scope = std::move(scope);
  row.createdAt = createdAt;
  row.sampleText = std::move(word);
  return row;
}

ExceptionRow bias(int n, std::string scope, double value, std::int64_t undos) {
  ExceptionRow row;
  row.id = id(n);
  row.kind = ExceptionRow::Kind::bias;
  row.scope = std::move(scope);
  row.bias = value;
  row.undoCount = undos;
  return row;
}

std::vector<int> idsOf(const std::vector<HardRule>& rules) {
  std::vector<int> out;
  for (const auto& r : rules) out.push_back(std::stoi(r.id.lowercased().substr(24)));
  return out;
}

TEST(RulesModel, HardRulesAreNewestFirstWithTheHigherIdentifierFirstAmongEquals) {
  const std::vector<ExceptionRow> rows = {hard(1, "", 100, std::nullopt), bias(9, "", 1, 1), hard(3, "app", 100),
                                          hard(2, "", 200)};
  const auto rules = hardRules(rows);
  EXPECT_EQ(idsOf(rules), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(rules.back(), (HardRule{id(1), "\u2014", "", 100}));
  // The input order does not matter.
  EXPECT_EQ(hardRules({rows[3], rows[2], rows[0]}), rules);
}

TEST(RulesModel, MenuRulesPutGlobalAndHereFirstAndCountTheRest) {
  std::vector<ExceptionRow> rows;
  for (int n = 1; n <= 9; ++n) rows.push_back(hard(n, "other", n));  // 9 other rules
  rows.push_back(hard(10, "", 5));                                   // global
  rows.push_back(hard(11, "here.app", 1));                           // here
  rows.push_back(hard(12, "", 20));                                  // global, newest
  struct Row {
    std::int64_t limit;
    std::vector<int> shown;
    std::int64_t more;
  };
  const std::vector<Row> table = {
      {10, {12, 10, 11, 9, 8, 7, 6, 5, 4, 3}, 2},
      {0, {}, 12},
      {20, {12, 10, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.limit);
    const auto menu = menuRules(rows, "here.app", row.limit);
    EXPECT_EQ(idsOf(menu.shown), row.shown);
    EXPECT_EQ(menu.more, row.more);
  }
}

TEST(RulesModel, PenaltiesGroupByScopeStrongestFirstThenByScope) {
  const std::vector<ExceptionRow> rows = {bias(1, "b.app", 0.5, 2), bias(2, "", 0.5, 1), bias(3, "b.app", 0.2, 3),
                                          bias(4, "a.app", 0.9, 1), hard(5, "", 1),      bias(6, "c.app", 0.5, 4)};
  EXPECT_EQ(penalties(rows), (std::vector<PenaltyGroup>{
                                 {"a.app", 1, 0.9, 1}, {"", 1, 0.5, 1}, {"b.app", 2, 0.5, 5}, {"c.app", 1, 0.5, 4}}));
}

TEST(RulesModel, RemovingAndClearingLeaveEverythingElseInOrder) {
  const std::vector<ExceptionRow> rows = {hard(1, "", 1), bias(2, "", 1, 1), bias(3, "x.app", 1, 1), hard(4, "", 2),
                                          hard(1, "x.app", 3)};
  EXPECT_EQ(removing(id(1), rows), (std::vector<ExceptionRow>{rows[1], rows[2], rows[3]}));
  EXPECT_EQ(clearingPenalties("", rows), (std::vector<ExceptionRow>{rows[0], rows[2], rows[3], rows[4]}));
  EXPECT_EQ(clearingPenalties("x.app", rows), (std::vector<ExceptionRow>{rows[0], rows[1], rows[3], rows[4]}));
}

TEST(RulesModel, RowsLearnedBeforeTheStoredOnesLoadedJoinThem) {
  // The rows share one word (stringHash 0) unless a test gives another.
  const auto word = [](ExceptionRow row, std::uint64_t hash) {
    row.stringHash = hash;
    return row;
  };
  const std::vector<ExceptionRow> stored = {hard(1, "", 10), bias(2, "app", 0.6, 3), word(bias(3, "app", 0.2, 1), 7)};
  struct Case {
    const char* name;
    std::vector<ExceptionRow> learned;
    std::vector<ExceptionRow> expected;
  };
  ExceptionRow capped = bias(2, "app", 0.75, 5);
  const Case cases[] = {
      {"nothing learned", {}, stored},
      {"a row stored already", {bias(2, "app", 0.2, 1)}, stored},
      {"a penalty for a word penalised there already adds its undos, capped",
       {bias(9, "app", 0.4, 2)},
       {hard(1, "", 10), capped, word(bias(3, "app", 0.2, 1), 7)}},
      {"a rule held already", {hard(9, "", 20)}, stored},
      {"the same word elsewhere, a rule of another kind, another word",
       {bias(9, "other", 0.2, 1), hard(8, "app", 20), word(hard(7, "", 20), 5)},
       {hard(1, "", 10), bias(2, "app", 0.6, 3), word(bias(3, "app", 0.2, 1), 7), bias(9, "other", 0.2, 1),
        hard(8, "app", 20), word(hard(7, "", 20), 5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withLearned(stored, c.learned), c.expected);
  }
}

TEST(RulesModel, RejectionOnlyForEmptyWordsAndExistingGlobalRules) {
  auto global = hard(1, "", 1);
  global.stringHash = layout::StableHash::of(std::string_view("привіт"));
  auto local = hard(2, "app", 1);
  local.stringHash = layout::StableHash::of(std::string_view("hello"));
  auto penalty = bias(3, "", 1, 1);
  penalty.stringHash = layout::StableHash::of(std::string_view("world"));
  const std::vector<ExceptionRow> rows = {global, local, penalty};
  struct Row {
    const char* word;
    std::optional<std::string> expected;
  };
  const std::vector<Row> table = {
      {" ,.!  ", "an empty word"}, {"", "an empty word"},   {"«Привіт»", "that word is already an exception"},
      {"hello", std::nullopt},     {"world", std::nullopt}, {"new", std::nullopt},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(rejection(row.word, rows), row.expected);
  }
}

TEST(RulesModel, KeyComesFromTheFirstLayoutThatTypesTheWord) {
  using morvelt::testing::tinyTable;
  const auto us = tinyTable("com.apple.keylayout.US", {{5, "g"}, {4, "h"}});
  const auto ua = tinyTable("com.apple.keylayout.Ukrainian", {{5, "п"}, {4, "р"}, {11, "и"}});

  const auto latin = key("gh", {us, ua});
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->keySeq, (std::vector<std::uint8_t>{5, 0, 4, 0}));
  const auto cyrillic = key("при", {us, ua});
  ASSERT_TRUE(cyrillic);
  EXPECT_EQ(cyrillic->keySeq, (std::vector<std::uint8_t>{5, 0, 4, 0, 11, 0}));
  EXPECT_EQ(cyrillic->normalizedString, "при");

  const auto textOnly = key("Word", {});
  ASSERT_TRUE(textOnly);
  EXPECT_EQ(textOnly->keySeq, std::nullopt);
  EXPECT_EQ(textOnly->normalizedString, "word");
  EXPECT_EQ(key("...", {us, ua}), std::nullopt);
}

}  // namespace
}  // namespace morvelt::rules::RulesModel

// Which part of the text before the caret the last-word and line corrections convert.

#include <gtest/gtest.h>

#include <string>

#include "LayoutCore/LastWord.h"
#include "LayoutCore/LineToCaret.h"

using namespace morvelt::layout;

namespace {

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(LastWord, TakesTheWordBeforeTheCaretAndTheBlanksAfterIt) {
  struct Row {
    std::string text;
    std::optional<std::pair<std::string, std::string>> expected;  // word, tail
  };
  const Row rows[] = {
      {"say ghbdsn  ", std::pair{"ghbdsn", "  "}},
      {"say ghbdsn", std::pair{"ghbdsn", ""}},
      {"one\ttwo", std::pair{"two", ""}},
      {"line\nghbdsn,\t", std::pair{"ghbdsn,", "\t"}},
      {"привіт\u00A0", std::pair{"привіт", "\u00A0"}},
      {"word\n  ", std::nullopt},  // a line break before any word: the caret's line holds none
      {"word\r\n", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {repeated("ф", 64), std::pair{repeated("ф", 64), ""}},
      {"x " + repeated("a", 65), std::nullopt},
  };
  for (const Row& row : rows) {
    const auto found = LastWord::scan(row.text);
    ASSERT_EQ(found.has_value(), row.expected.has_value()) << '"' << row.text << '"';
    if (!found) continue;
    EXPECT_EQ(found->word.text, row.expected->first) << '"' << row.text << '"';
    EXPECT_EQ(found->tail.text, row.expected->second) << '"' << row.text << '"';
    // The parts are positions in the given text, the tail running to its end.
    EXPECT_EQ(found->word.range.of(row.text), found->word.text);
    EXPECT_EQ(found->word.range.upperBound, found->tail.range.lowerBound);
    EXPECT_EQ(found->tail.range.upperBound, row.text.size());
  }
}

TEST(LineToCaret, TakesTheLineUpToTheCaretWithinItsLimits) {
  struct Row {
    std::string text;
    bool reachedFieldStart;
    std::optional<std::pair<std::string, std::string>> expected;  // run, tail
    LineToCaret::Refusal refusal = LineToCaret::Refusal::tooLong;
  };
  using enum LineToCaret::Refusal;
  const Row rows[] = {
      {"first line\n  ghbdsn ;jdnbq  ", false, std::pair{"ghbdsn ;jdnbq", "  "}},
      {"first line\r\nsecond", false, std::pair{"second", ""}},
      {"no break here ", false, std::nullopt, tooLong},
      {"  no break here ", true, std::pair{"no break here", " "}},
      {"text\n", false, std::nullopt, nothingOnLine},
      {"text\n   ", false, std::nullopt, nothingOnLine},
      {"   ", true, std::nullopt, nothingOnLine},
      {"", true, std::nullopt, nothingOnLine},
      {"\n" + repeated("ж", 498) + "  ", false, std::pair{repeated("ж", 498), "  "}},
      {"\n" + repeated("ж", 498) + "   ", false, std::nullopt, tooLong},
  };
  for (const Row& row : rows) {
    const auto scanned = LineToCaret::scan(row.text, row.reachedFieldStart);
    const std::string label = '"' + row.text.substr(0, 40) + '"';
    ASSERT_EQ(scanned.ok(), row.expected.has_value()) << label;
    if (!scanned) {
      EXPECT_EQ(scanned.error(), row.refusal) << label << ' ' << LineToCaret::name(scanned.error());
      continue;
    }
    EXPECT_EQ(scanned->run.text, row.expected->first) << label;
    EXPECT_EQ(scanned->tail.text, row.expected->second) << label;
    EXPECT_EQ(scanned->text(), row.expected->first + row.expected->second);
    EXPECT_EQ(scanned->tail.range.upperBound, row.text.size());
    EXPECT_EQ(scanned->run.range.of(row.text), scanned->run.text);
  }
}

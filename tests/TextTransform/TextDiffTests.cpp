/*
 * Checks TextDiff layer by layer: cutting a text into lines, turning two texts into a list of
 * LineChange values, folding long unchanged runs, counting differences, and the edit script over
 * plain integers. Most tests are tables that give the exact list expected for a pair of texts.
 * Scripts are replayed instead, since several different scripts can turn one sequence into
 * another. Ranges are half-open and count characters from zero within their own line. The tests
 * share helpers but no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTransform/TextDiff.h"

namespace {

using morvelt::transform::CharacterRange;
using morvelt::transform::LineChange;
using morvelt::transform::TextDiff;
using Edit = TextDiff::Edit;

LineChange same(const char* s) { return LineChange::same(s); }
LineChange added(const char* s) { return LineChange::added(s); }
LineChange removed(const char* s) { return LineChange::removed(s); }
LineChange folded(std::size_t n) { return LineChange::folded(n); }
// om holds the marked ranges of the older line, nm those of the newer one. An empty list means
// nothing is marked on that side.
LineChange changed(std::string o, std::string n, std::vector<CharacterRange> om, std::vector<CharacterRange> nm) {
  return LineChange::changed(std::move(o), std::move(n), std::move(om), std::move(nm));
}

// Both ends are included and each line ends with a line feed, so numbered(1, 5) gives five lines.
std::string numbered(int from, int to, const char* prefix = "line ") {
  std::string out;
  for (int k = from; k <= to; ++k) out += prefix + std::to_string(k) + "\n";
  return out;
}

TEST(TextDiffSplit, CutsAtLineFeedsOnly) {
  struct Row {
    const char* text;
    std::vector<std::string_view> lines;
  };
  // A line feed ends a line rather than separating two: "a\n" is one line, "\n" is one empty line
  // and "" is none. One carriage return directly before a line feed goes with it, so "a\r\r\nb"
  // keeps its first one, and a carriage return at the end of the text stays.
  const Row rows[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r", {"a\r"}},
      {"a\r\r\nb", {"a\r", "b"}},
      {"a\rb", {"a\rb"}},
  };
  for (const auto& row : rows) EXPECT_EQ(TextDiff::split(row.text), row.lines) << row.text;
}

TEST(TextDiffLines, ComparesLineByLine) {
  struct Row {
    std::string older;
    std::string newer;
    std::vector<LineChange> expected;
  };
  // Two code points and three bytes in UTF-8, yet one character, which is why the row that uses it
  // marks {3, 4}.
  const std::string e = "e\u0301";
  // Line endings do not count as differences: a missing last line feed, or "\r\n" against "\n",
  // still gives equal lines. Within a changed pair each differing stretch gets its own range, so
  // "xaybz" against "xcydz" marks 1 to 2 and 3 to 4. In the Cyrillic row the differing letter is
  // character 9 but starts at byte 17, so an offset in bytes would fail here.
  const std::vector<Row> rows = {
      {"", "", {}},
      {"", "a", {added("a")}},
      {"a\n", "", {removed("a")}},
      {"a\nb\n", "a\nb", {same("a"), same("b")}},
      {"a\r\nb", "a\nb", {same("a"), same("b")}},
      {"a\r", "a", {changed("a\r", "a", {{1, 2}}, {})}},
      {"abc", "abd", {changed("abc", "abd", {{2, 3}}, {{2, 3}})}},
      {"xaybz", "xcydz", {changed("xaybz", "xcydz", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}})}},
      {"abcdef", "aXYdef", {changed("abcdef", "aXYdef", {{1, 3}}, {{1, 3}})}},
      {"", "\n", {added("")}},
      // Two removed lines and one added line: the first pair is a change, the rest removed.
      {"k\nold1\nold2\nk2",
       "k\nnew1\nk2",
       {same("k"), changed("old1", "new1", {{0, 3}}, {{0, 3}}), removed("old2"), same("k2")}},
      // Lines equal only after normalisation are different lines; clusters compare whole.
      {"caf\u00e9", "caf" + e, {changed("caf\u00e9", "caf" + e, {{3, 4}}, {{3, 4}})}},
      {"\U0001F469\u200D\U0001F4BBx",
       "\U0001F469\u200D\U0001F52Cx",
       {changed("\U0001F469\u200D\U0001F4BBx", "\U0001F469\u200D\U0001F52Cx", {{0, 1}}, {{0, 1}})}},
      {"привіт світ", "привіт свiт", {changed("привіт світ", "привіт свiт", {{9, 10}}, {{9, 10}})}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextDiff::lines(row.older, row.newer), row.expected) << row.older << " | " << row.newer;
  }
}

TEST(TextDiffLines, MarksWholeLinesPastTheBudgets) {
  // More than 2000 characters: no character comparison.
  const std::string longOld = std::string(2001, 'a');
  // The two lines differ in their last character alone. A character comparison would mark {2000,
  // 2001}, so the expected {0, 2001} shows that none was made.
  const std::string longNew = std::string(2000, 'a') + "b";
  EXPECT_EQ(TextDiff::lines(longOld, longNew),
            std::vector<LineChange>{changed(longOld, longNew, {{0, 2001}}, {{0, 2001}})});

  // More than 256 character differences within the limit of 2000 characters.
  const std::string as(300, 'a');
  // The lines share no character, so turning one into the other takes 300 deletions and 300
  // insertions.
  const std::string bs(300, 'b');
  EXPECT_EQ(TextDiff::lines(as, bs), std::vector<LineChange>{changed(as, bs, {{0, 300}}, {{0, 300}})});

  // An empty side of a whole-marked pair has no range.
  const auto emptyPair = TextDiff::lines("x\n" + longOld + "\n", "x\n\n");
  // Entry 0 is the shared "x" line. The empty newer line gets an empty list, not a range {0, 0}.
  EXPECT_EQ(emptyPair[1], changed(longOld, "", {{0, 2001}}, {}));
}

TEST(TextDiffLines, FoldsLongUnchangedStretches) {
  struct Row {
    std::string older;
    std::string newer;
    std::vector<LineChange> expected;
  };
  // A run of six unchanged lines is folded, a run of five is not. Two lines stay visible on each
  // side that touches a change, and none at the start or end of the text: six lines between two
  // changes give 2 + folded(2) + 2, seven lines before one change give folded(5) + 2.
  const std::vector<Row> rows = {
      {numbered(1, 10), numbered(1, 10), {folded(10)}},
      {numbered(1, 5),
       numbered(1, 5),
       {same("line 1"), same("line 2"), same("line 3"), same("line 4"), same("line 5")}},
      {"A\n" + numbered(1, 6) + "B\n",
       "X\n" + numbered(1, 6) + "Y\n",
       {changed("A", "X", {{0, 1}}, {{0, 1}}), same("line 1"), same("line 2"), folded(2), same("line 5"),
        same("line 6"), changed("B", "Y", {{0, 1}}, {{0, 1}})}},
      {numbered(1, 7) + "A\n",
       numbered(1, 7) + "B\n",
       {folded(5), same("line 6"), same("line 7"), changed("A", "B", {{0, 1}}, {{0, 1}})}},
      {"A\n" + numbered(1, 7),
       "B\n" + numbered(1, 7),
       {changed("A", "B", {{0, 1}}, {{0, 1}}), same("line 1"), same("line 2"), folded(5)}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextDiff::lines(row.older, row.newer), row.expected) << row.older << " | " << row.newer;
  }
}

TEST(TextDiffLines, SummaryCountsOnlyDifferences) {
  // Summary holds added, removed and changed lines, in that order. Same and folded entries add
  // nothing, and a changed line counts even without ranges.
  const std::vector<LineChange> list = {same("a"),    added("b"), changed("c", "d", {}, {}),
                                        removed("e"), added("f"), folded(3)};
  EXPECT_EQ(TextDiff::summary(list), (TextDiff::Summary{2, 1, 1}));
}

// Applies an edit script to `a` and checks that it yields `b`.
void expectScriptTurns(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b,
                       const TextDiff::Script& s) {
  // x and y are the read positions in a and b: keep moves both, delete moves x, insert moves y.
  std::vector<std::int32_t> built;
  std::size_t x = 0;
  std::size_t y = 0;
  for (Edit e : s.edits) {
    switch (e) {
      case Edit::keep:
        // Bounds are checked before the elements are read. A failed ASSERT returns from this
        // helper, so a script that is too long cannot index past a vector, but the calling test
        // goes on.
        ASSERT_LT(x, a.size());
        ASSERT_LT(y, b.size());
        ASSERT_EQ(a[x], b[y]);
        built.push_back(a[x]);
        ++x;
        ++y;
        break;
      case Edit::delete_: ASSERT_LT(x++, a.size()); break;
      case Edit::insert:
        ASSERT_LT(y, b.size());
        built.push_back(b[y++]);
        break;
    }
  }
  // Comparing built with b also covers y, as each step of y adds one element. x needs its own
  // check: a script that never deletes the tail of a would still build b.
  EXPECT_EQ(x, a.size());
  EXPECT_EQ(built, b);
}

TEST(TextDiffScript, FindsShortestScriptsAndStopsAtTheBudget) {
  const std::vector<std::int32_t> a = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<std::int32_t> b = {1, 9, 3, 4, 6, 7, 8};
  const auto s = TextDiff::script(a, b, 2048, 16384);
  EXPECT_TRUE(s.complete);
  expectScriptTurns(a, b, s);
  // Five kept out of seven on both sides leaves two deletions (2 and 5) and two insertions (9 and
  // 8).
  EXPECT_EQ(std::count(s.edits.begin(), s.edits.end(), Edit::keep), 5);  // 1 3 4 6 7 kept

  // A small cap splits the search into passes that still join up into a valid script.
  std::vector<std::int32_t> c;
  std::vector<std::int32_t> d;
  for (int k = 0; k < 200; ++k) {
    // The changed values can never match across the lists: those of c lie between -196 and 0,
    // those of d at -1000 or below. Both lists end with 197, 198, 199, which gives them a common
    // suffix.
    c.push_back(k % 7 == 0 ? -k : k);
    d.push_back(k % 5 == 0 ? -k - 1000 : k);
  }
  const auto passes = TextDiff::script(c, d, 4, 100000);
  EXPECT_TRUE(passes.complete);
  expectScriptTurns(c, d, passes);

  // Past the budget, the rest of the middle is deleted and then inserted.
  const auto capped = TextDiff::script(c, d, 4, 8);
  // An incomplete script must still be a valid one, so it goes through the same replay.
  EXPECT_FALSE(capped.complete);
  expectScriptTurns(c, d, capped);
  EXPECT_EQ(capped.edits.back(), Edit::keep);  // the common suffix stays

  const std::vector<std::int32_t> none;
  const auto empty = TextDiff::script(none, none, 4, 4);
  EXPECT_TRUE(empty.complete);
  EXPECT_TRUE(empty.edits.empty());
}

TEST(TextDiffLines, DifferentTextsThroughoutStayWithinTheBudget) {
  // 20,000 lines that all differ: the line search gives up at its budget and the result still
  // accounts for every line of both texts.
  std::string a;
  std::string b;
  for (int k = 0; k < 20000; ++k) {
    a += "old " + std::to_string(k) + "\n";
    b += "new " + std::to_string(k) + "\n";
  }
  const auto result = TextDiff::lines(a, b);
  const auto s = TextDiff::summary(result);
  // Each older line is either changed or removed and each newer one either changed or added, so
  // both sums hold however the lines are paired.
  EXPECT_EQ(s.changed + s.removed, 20000u);
  EXPECT_EQ(s.changed + s.added, 20000u);
}

}  // namespace

// A comparison past its budget tells so, and still accounts for every line.
TEST(TextDiffLines, ComparisonSaysWhenItsBudgetRanOut) {
  EXPECT_TRUE(TextDiff::lineComparison("a\nb\n", "a\nc\n").complete);
  std::string older;
  std::string newer;
  for (int k = 0; k < 9000; ++k) {
    older += "old " + std::to_string(k) + "\n";
    newer += "new " + std::to_string(k) + "\n";
  }
  const auto comparison = TextDiff::lineComparison(older, newer);
  EXPECT_FALSE(comparison.complete);
  // All 9000 removed lines pair up with the 9000 added ones, so every line counts as changed.
  EXPECT_EQ(TextDiff::summary(comparison.changes), (TextDiff::Summary{0, 0, 9000}));
  EXPECT_EQ(comparison.changes, TextDiff::lines(older, newer));
}

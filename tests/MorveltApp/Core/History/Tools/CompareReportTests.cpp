/*
 * Checks how two texts become a comparison that can be shown, summed up and read aloud.
 * CompareReport::of compares them line by line and, when both are JSON, value by value as well;
 * each view is one display string plus rows that point into it by range. The helpers below cut
 * those ranges out again, so that expectations read as plain text. Further tests cover the cap on
 * rows, the notes on an unfinished comparison, cancelling and the Ukrainian wording.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "MorveltApp/Core/History/Tools/CompareReport.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt;
using namespace morvelt::app;
using Kind = CompareReport::Kind;
using Mode = CompareReport::Mode;

namespace {

// Gives `count` distinct numbered lines, each with its line break; zero gives an empty text.
std::string lines(int count, const char* word = "line") {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(word) + " " + std::to_string(i) + "\n";
  return out;
}

// Each row as its kind and its text, for readable expectations.
std::vector<std::string> shown(const CompareReport::Rendered& rendered) {
  // Row ranges aren't counted in bytes: "⏎" is one unit but three bytes in UTF-8. Both ends are
  // converted before substr, or rows after the first sign or arrow would be cut in the wrong
  // place.
  std::vector<std::string> out;
  for (const auto& row : rendered.rows) {
    const auto from = unicode::utf8Offset(rendered.display, row.range.location);
    const auto to = unicode::utf8Offset(rendered.display, row.range.end());
    out.push_back(std::string(caseName(row.kind)) + "|" + rendered.display.substr(from, to - from));
  }
  return out;
}

// Marks are offsets into the whole display, not into their row, so the full string has to be
// passed.
std::string marked(const std::string& display, TextSpan span) {
  const auto from = unicode::utf8Offset(display, span.location);
  const auto to = unicode::utf8Offset(display, span.end());
  return display.substr(from, to - from);
}

}  // namespace

TEST(CompareReport, RendersLineComparisons) {
  struct Row {
    const char* name;
    std::string old;
    std::string new_;
    std::vector<std::string> rows;
    std::string summary;
  };
  // A changed line gives two rows but counts once in the summary. In "added and removed", b → c is
  // the one change and d the one added line. Two equal lines are shown as they are, while six fold
  // into a single row.
  const std::vector<Row> table = {
      {"equal short texts", "a\nb\n", "a\nb\n", {"same|  a", "same|  b"}, "Identical"},
      {"equal long texts fold whole", lines(6), lines(6), {"folded|  … 6 identical lines …"}, "Identical"},
      {"only line endings differ",
       "a\r\nb\r\n",
       "a\nb\n",
       {"same|  a", "same|  b"},
       "Identical — only the line endings differ"},
      {"added and removed",
       "a\nb\n",
       "a\nc\nd\n",
       {"same|  a", "changedOld|− b", "changedNew|+ c", "added|+ d"},
       "+1 line · −0 · 1 changed"},
      {"removed only", "a\nb\n", "a\n", {"same|  a", "removed|− b"}, "+0 lines · −1 · 0 changed"},
      {"a line break inside a line is shown",
       "x\ry\n",
       "x\rz\n",
       {"changedOld|− x⏎y", "changedNew|+ x⏎z"},
       "+0 lines · −0 · 1 changed"},
  };
  for (const auto& row : table) {
    const auto report = CompareReport::of(row.old, row.new_);
    EXPECT_EQ(shown(report.textView), row.rows) << row.name;
    EXPECT_EQ(report.summary(Mode::text), row.summary) << row.name;
    // `identical` means equal byte for byte. It is false when only the line endings differ, even
    // though that summary starts with "Identical".
    EXPECT_EQ(report.identical, row.old == row.new_) << row.name;
    EXPECT_FALSE(report.json.has_value()) << row.name;
    EXPECT_FALSE(report.jsonView.has_value()) << row.name;
    // Without JSON the JSON summary is the line summary.
    EXPECT_EQ(report.summary(Mode::json), row.summary) << row.name;
  }
}

TEST(CompareReport, MarksOnlyTheChangedCharacters) {
  // Each side carries only its own marks: the old row has no new marks and the new row no old
  // ones.
  const auto report = CompareReport::of("the cat sat\n", "the bat sat\n");
  ASSERT_EQ(report.textView.rows.size(), 2U);
  const auto& was = report.textView.rows[0];
  const auto& now = report.textView.rows[1];
  EXPECT_EQ(was.kind, Kind::changedOld);
  EXPECT_EQ(now.kind, Kind::changedNew);
  ASSERT_EQ(was.oldMarks.size(), 1U);
  ASSERT_EQ(now.newMarks.size(), 1U);
  EXPECT_TRUE(was.newMarks.empty());
  EXPECT_TRUE(now.oldMarks.empty());
  EXPECT_EQ(marked(report.textView.display, was.oldMarks[0]), "c");
  EXPECT_EQ(marked(report.textView.display, now.newMarks[0]), "b");

  // A changed line break shows as one "⏎", and its mark covers that one unit.
  const auto breaks = CompareReport::of("a b\n", "a\u2028b\n");
  ASSERT_EQ(breaks.textView.rows.size(), 2U);
  ASSERT_EQ(breaks.textView.rows[1].newMarks.size(), 1U);
  EXPECT_EQ(breaks.textView.rows[1].newMarks[0].length, 1U);
  EXPECT_EQ(marked(breaks.textView.display, breaks.textView.rows[1].newMarks[0]), "⏎");
}

TEST(CompareReport, ComparesJSONValueByValue) {
  const std::string older = R"({"name": "Olena", "age": 30, "tags": ["a"]})";
  const std::string newer = "{\n  \"name\": \"Olena K.\",\n  \"tags\": [\"a\", \"b\"],\n  \"city\": \"Kyiv\"\n}";
  const auto report = CompareReport::of(older, newer);
  ASSERT_TRUE(report.json.has_value());
  ASSERT_TRUE(report.jsonView.has_value());
  // Rows come sorted by key, not in the order of either text, and equal values such as tags[0] get
  // none. The two additions are city and tags[1], the removal is age and the change is name.
  EXPECT_EQ(shown(*report.jsonView),
            (std::vector<std::string>{"removed|− age: 30", "added|+ city: \"Kyiv\"",
                                      "changed|  name: \"Olena\" → \"Olena K.\"", "added|+ tags[1]: \"b\""}));
  EXPECT_EQ(report.summary(Mode::json), "+2 fields · −1 · 1 changed");
  const auto& change = report.jsonView->rows[2];
  ASSERT_EQ(change.oldMarks.size(), 1U);
  ASSERT_EQ(change.newMarks.size(), 1U);
  EXPECT_EQ(marked(report.jsonView->display, change.oldMarks[0]), "\"Olena\"");
  EXPECT_EQ(marked(report.jsonView->display, change.newMarks[0]), "\"Olena K.\"");
  // Addresses are compared because rendered() returns a reference to the view stored in the
  // report, which must outlive it.
  EXPECT_EQ(&report.rendered(Mode::json), &*report.jsonView);
  EXPECT_EQ(&report.rendered(Mode::text), &report.textView);
}

TEST(CompareReport, SameJSONWrittenTwoWaysIsIdenticalAsJSON) {
  const auto report = CompareReport::of(R"({"a": 1, "b": [true, null]})", "{\n  \"b\": [true, null],\n  \"a\": 1\n}");
  ASSERT_TRUE(report.json.has_value());
  EXPECT_TRUE(report.json->empty());
  EXPECT_EQ(report.summary(Mode::json), "Identical");
  // As text, the single old line pairs with the first of four new ones as changed, and the other
  // three are added.
  EXPECT_EQ(report.summary(Mode::text), "+3 lines · −0 · 1 changed");
}

TEST(CompareReport, CapsTheRenderingWithATailRow) {
  // One line more than the 2000 rows allowed: the tail comes on top of the cap, which makes 2001
  // rows.
  const auto report = CompareReport::of("", lines(2001));
  ASSERT_EQ(report.textView.rows.size(), 2001U);
  EXPECT_EQ(report.textView.rows[1999].kind, Kind::added);
  const auto tail = shown(report.textView).back();
  EXPECT_EQ(tail, "folded|  … 1 more line …");

  // A changed pair that would pass the cap is not split: the tail counts both of its lines.
  std::vector<transform::LineChange> changes;
  // 1999 rows leave space for one, and the pair needs two. The tail therefore counts its 2 lines
  // and the 7 that the fold stands for, 9 in all.
  for (int i = 0; i < 1999; ++i) changes.push_back(transform::LineChange::added("x"));
  changes.push_back(transform::LineChange::changed("a", "b", {{0, 1}}, {{0, 1}}));
  changes.push_back(transform::LineChange::folded(7));
  const auto rendered = CompareReport::render(changes);
  EXPECT_EQ(shown(rendered).back(), "folded|  … 9 more lines …");
}

TEST(CompareReport, LabelsRowsForScreenReaders) {
  const auto report = CompareReport::of("abc\nkeep\n", "keep\nnew\n");
  const auto& view = report.textView;
  std::vector<std::string> labels;
  for (const auto& row : view.rows) labels.push_back(CompareReport::label(row, view.display));
  // The label puts a word in place of the sign at the start of the row. A folded row already says
  // what it is, so it gets no such word and only loses its indent.
  EXPECT_EQ(labels, (std::vector<std::string>{"removed: abc", "unchanged: keep", "added: new"}));
  const auto folded = CompareReport::of(lines(6), lines(6));
  EXPECT_EQ(CompareReport::label(folded.textView.rows[0], folded.textView.display), "… 6 identical lines …");
}

// A comparison whose budget ran out says so instead of passing for a complete one.
TEST(CompareReport, SaysWhenTheComparisonStoppedAtItsBudget) {
  std::string older;
  std::string newer;
  // No line is common to the two texts, which uses up the budget. The rest is then paired off in
  // order, so all 9000 lines count as changed.
  for (int k = 0; k < 9000; ++k) {
    older += "old " + std::to_string(k) + "\n";
    newer += "new " + std::to_string(k) + "\n";
  }
  const auto report = CompareReport::of(older, newer);
  EXPECT_FALSE(report.linesComplete);
  EXPECT_EQ(report.summary(Mode::text),
            "+0 lines · −0 · 9000 changed · too many differences: the rest is shown as replaced");

  auto json = CompareReport::of("[1, 2]", "[3, 4]");
  EXPECT_TRUE(json.jsonComplete);
  // So small a comparison finishes, so the flag is cleared by hand; summary() reads it at the time
  // of the call.
  json.jsonComplete = false;
  EXPECT_EQ(json.summary(Mode::json), "+0 fields · −0 · 2 changed · more differences not shown");
}

TEST(CompareReport, GivesUpWhenCancelled) {
  // The flag is set before the call, so even the smallest input gives nullopt. Only the overload
  // that takes a flag returns an optional.
  const std::atomic<bool> cancelled{true};
  EXPECT_FALSE(CompareReport::of("a", "b", cancelled).has_value());
}

TEST(CompareReport, SummariesInUkrainian) {
  // The messages are Ukrainian while this object lives, so it has to stay in scope for the calls
  // below. If it failed to load, ok() stops the test before any wording is compared.
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(CompareReport::of("a\n", "b\nc\n").summary(Mode::text), "+1 рядок · −0 · змінено: 1");
  EXPECT_EQ(CompareReport::of("a", "a").summary(Mode::text), "Однакові");
}

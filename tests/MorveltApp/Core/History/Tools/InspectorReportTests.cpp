/*
 * Feeds short texts to InspectorReport::of and compares what comes back: the source text, a
 * display copy with hidden characters made visible, marks, labels, a summary and the set of fixes
 * that would alter the text. A table drives most inputs through the same checks, and separate
 * tests cover mixed findings, names of single characters, cancellation and Ukrainian wording.
 * Marks are positions in the display copy, whereas fixes work on the source text, so the two
 * strings must not be swapped.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "TextTransform/CharacterFindings.h"

using namespace morvelt;
using namespace morvelt::app;
using Fix = transform::InspectorFix;
using Kind = transform::InspectorFinding::Kind;

namespace {

// Each mark is {start, length} in UTF-16 units of display, not in bytes of text. In the emoji row
// the emoji takes units 0 and 1, the space 2 and the letter 3, so the dot standing for the tab is
// {4, 1}.
struct Case {
  const char* name;
  std::string text;
  std::string display;
  std::vector<TextSpan> marks;
  std::vector<std::string> labels;
  std::string summary;
  std::set<Fix> changing;
};

}  // namespace

TEST(InspectorReport, ShowsEveryHiddenCharacterWithItsMarkLabelAndCount) {
  // The summary goes by kind, not by place: in the line separator row the carriage return is named
  // first though it comes second in the text. The tab row has a finding but an empty changing set,
  // because no fix alters a tab.
  const std::vector<Case> table = {
      {"empty", "", "", {}, {}, "Nothing suspicious", {}},
      {"nothing to find", "plain words\nand lines", "plain words\nand lines", {}, {}, "Nothing suspicious", {}},
      {"no-break space",
       "a\u00A0b",
       "a·b",
       {{1, 1}},
       {"U+00A0 NO-BREAK SPACE"},
       "1 unusual space",
       {Fix::plainSpaces, Fix::all}},
      {"zero width space",
       "x\u200By",
       "x⟦ZWSP⟧y",
       {{1, 6}},
       {"U+200B ZERO WIDTH SPACE"},
       "1 invisible character",
       {Fix::dropInvisible, Fix::all}},
      {"carriage return and line feed",
       "abc\r\ndef",
       "abc⏎\ndef",
       {{3, 1}},
       {"U+000D CARRIAGE RETURN, U+000A LINE FEED"},
       "1 carriage return",
       {Fix::unixLineEndings, Fix::all}},
      {"line separator and a lone carriage return",
       "a\u2028b\rc",
       "a⟦LS⟧\nb⏎\nc",
       {{1, 4}, {7, 1}},
       {"U+2028 LINE SEPARATOR", "U+000D CARRIAGE RETURN"},
       "1 carriage return · 1 unusual line break",
       {Fix::unixLineEndings, Fix::all}},
      {"a Cyrillic look-alike inside a Latin word keeps its letter",
       "p\u0430ypal",
       "p\u0430ypal",
       {{1, 1}},
       {"U+0430 CYRILLIC SMALL LETTER A"},
       "1 lookalike letter from another script",
       {Fix::oneScript, Fix::all}},
      {"a decomposed letter is highlighted, not replaced",
       "cafe\u0301",
       "cafe\u0301",
       {{3, 2}},
       {"U+0065 LATIN SMALL LETTER E, U+0301 COMBINING ACUTE ACCENT"},
       "1 decomposed character",
       {Fix::nfc, Fix::all}},
      {"a tab inside a line, and an emoji beyond the basic plane before it",
       "😀 a\tb",
       "😀 a·b",
       {{4, 1}},
       {"U+0009 CHARACTER TABULATION"},
       "1 unusual space",
       {}},
  };
  for (const auto& row : table) {
    const auto report = InspectorReport::of(row.text);
    EXPECT_EQ(report.text, row.text) << row.name;
    EXPECT_EQ(report.display, row.display) << row.name;
    EXPECT_EQ(report.marks, row.marks) << row.name;
    EXPECT_EQ(report.labels, row.labels) << row.name;
    EXPECT_EQ(report.summary(), row.summary) << row.name;
    // One mark per finding, so an index into one list fits the other; CR LF counts once.
    EXPECT_EQ(report.findings.size(), report.marks.size()) << row.name;
    EXPECT_EQ(report.counts, transform::TextInspector::counts(report.findings)) << row.name;
    EXPECT_EQ(report.changing, row.changing) << row.name;
  }
}

// The done-when case: a look-alike and an invisible character are listed, and the fixes that
// would change the text are the ones offered; fixing everything gives the plain word.
TEST(InspectorReport, ListsALookalikeAndAnInvisibleCharacterAndOffersTheirFixes) {
  const auto report = InspectorReport::of("p\u0430y\u200Bpal");
  ASSERT_EQ(report.findings.size(), 2U);
  EXPECT_EQ(report.findings[0].kind, Kind::mixedScript);
  EXPECT_EQ(report.findings[1].kind, Kind::invisible);
  EXPECT_EQ(report.display, "p\u0430y⟦ZWSP⟧pal");
  // Three letters fill units 0 to 2, so the six-unit tag starts at 3.
  EXPECT_EQ(report.marks, (std::vector<TextSpan>{{1, 1}, {3, 6}}));
  EXPECT_EQ(report.summary(), "1 lookalike letter from another script · 1 invisible character");
  EXPECT_EQ(report.changing, (std::set<Fix>{Fix::oneScript, Fix::dropInvisible, Fix::all}));
  EXPECT_EQ(transform::TextInspector::apply(Fix::all, report.text), "paypal");
}

TEST(InspectorReport, TagsAndNames) {
  EXPECT_EQ(InspectorReport::tag(0x200B), "⟦ZWSP⟧");
  EXPECT_EQ(InspectorReport::tag(0x0085), "⟦NEL⟧");
  // With no short tag for a character, the code point itself is shown.
  EXPECT_EQ(InspectorReport::tag(0x180E), "⟦U+180E⟧");
  EXPECT_EQ(InspectorReport::describe(0x0085), "U+0085 NEXT LINE");
  EXPECT_EQ(InspectorReport::describe(0x000A), "U+000A LINE FEED");
  // A private-use scalar has neither a name nor an alias.
  EXPECT_EQ(InspectorReport::describe(0xE000), "U+E000");
  EXPECT_EQ(InspectorReport::describe(0x1F600), "U+1F600 GRINNING FACE");
}

TEST(InspectorReport, GivesUpWhenCancelled) {
  const std::atomic<bool> cancelled{true};
  // The overload with a flag returns an optional, empty when the flag is already set.
  EXPECT_FALSE(InspectorReport::of("a\u00A0b", cancelled).has_value());
}

TEST(InspectorReport, SummaryInUkrainian) {
  const test::UkrainianMessages ukrainian;
  // summary() takes no language argument, so the object above must exist before it is called.
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(InspectorReport::of("").summary(), "Нічого підозрілого");
  EXPECT_EQ(InspectorReport::of("a\u00A0b\u200B").summary(), "1 незвичний пробіл · 1 невидимий символ");
}

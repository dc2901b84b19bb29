/*
 * Runs the text inspector over short texts with characters that are easily missed: look-alike
 * letters, odd spaces, invisible scalars, line endings and decomposed characters. findings() gives
 * kinds with their places, counts() tallies such a list, apply() rewrites a text and changes()
 * tells whether that rewrite would alter it. Tables pin exact results, while the single-kind
 * searches and the early stop are compared with the full search on the same text. The tests share
 * only one small helper.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "TextTransform/CharacterFindings.h"

namespace {

using morvelt::transform::InspectorFinding;
using morvelt::transform::InspectorFix;
using morvelt::transform::TextInspector;
using Kind = InspectorFinding::Kind;

InspectorFinding finding(Kind kind, std::size_t from, std::size_t to, std::vector<char32_t> scalars) {
  return InspectorFinding{kind, {from, to}, std::move(scalars)};
}

TEST(CharacterFindings, FindsEachKind) {
  struct Row {
    std::string text;
    std::vector<InspectorFinding> expected;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"plain text\nwith lines\n", {}},
      // Look-alikes: the minority script's letters that have a partner are reported.
      {"p\u0430ssword", {finding(Kind::mixedScript, 1, 3, {0x0430})}},
      {"\u041Ao\u0442", {finding(Kind::mixedScript, 2, 3, {U'o'})}},
      {"C\u0430", {finding(Kind::mixedScript, 0, 1, {U'C'})}},                // a tie reports the Latin letter
      {"\u0436s", {}},                                                        // mixed, but no look-alikes
      {"d\u043En\u2019t a1b", {finding(Kind::mixedScript, 1, 3, {0x043E})}},  // apostrophe and digit join
      {"a-\u0431", {}},                                                       // two words
      // Unusual spaces and tabs inside a line.
      {"a\u00A0b", {finding(Kind::unusualSpace, 1, 3, {0x00A0})}},
      {"a\tb", {finding(Kind::unusualSpace, 1, 2, {U'\t'})}},
      {"\ta\n\tb\n \tc", {}},
      // Invisible scalars, but not the joiners of an emoji sequence.
      {"a\u200Bb", {finding(Kind::invisible, 1, 4, {0x200B})}},
      {"\uFEFFx", {finding(Kind::invisible, 0, 3, {0xFEFF})}},
      {"\U0001F469\u200D\U0001F4BB \u2764\uFE0F\u200D\U0001F525", {}},
      {"a\u200Db", {finding(Kind::invisible, 1, 4, {0x200D})}},
      {"1\uFE0F\u20E3\u200D\U0001F525", {finding(Kind::invisible, 7, 10, {0x200D})}},  // after a keycap
      // Line endings other than a line feed.
      {"x\r\ny", {finding(Kind::lineEnding, 1, 3, {U'\r', U'\n'})}},
      {"x\ry\u2028z", {finding(Kind::lineEnding, 1, 2, {U'\r'}), finding(Kind::lineEnding, 3, 6, {0x2028})}},
      // Decomposed characters and composition exclusions.
      {"e\u0301", {finding(Kind::decomposed, 0, 3, {U'e', 0x0301})}},
      {"\u00E9", {}},
      {"\u2126", {finding(Kind::decomposed, 0, 3, {0x2126})}},
      // Two findings at one place sort by kind: a decomposed Cyrillic "ї" inside a Latin word.
      {"na\u0456\u0308ve",
       {finding(Kind::mixedScript, 2, 6, {0x0456, 0x0308}), finding(Kind::decomposed, 2, 6, {0x0456, 0x0308})}},
  };
  for (const auto& row : rows) EXPECT_EQ(TextInspector::findings(row.text), row.expected) << row.text;
}

TEST(CharacterFindings, OnlyTheWantedKindsAndTheirCounts) {
  // One trigger of each kind, in the order of the enumerators listed below, so a count of 1
  // everywhere also shows that no character is reported under a second kind.
  const std::string text = "p\u0430ss\u00A0\u200Bx\r\ne\u0301";
  const auto all = TextInspector::findings(text);
  const auto counts = TextInspector::counts(all);
  EXPECT_EQ(counts, (std::map<Kind, std::size_t>{{Kind::mixedScript, 1},
                                                 {Kind::unusualSpace, 1},
                                                 {Kind::invisible, 1},
                                                 {Kind::lineEnding, 1},
                                                 {Kind::decomposed, 1}}));
  // The kinds form a filter on the result, which stays in text order: the no-break space at byte 5
  // comes before the CR LF at byte 11.
  const auto spaces = TextInspector::findings(text, {Kind::unusualSpace, Kind::lineEnding});
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(spaces[0].kind, Kind::unusualSpace);
  EXPECT_EQ(spaces[1].kind, Kind::lineEnding);
  // A kind without findings has no entry, so an empty list gives an empty map rather than zeros.
  EXPECT_TRUE(TextInspector::counts({}).empty());
}

TEST(CharacterFindings, OneKindFindsWhatEveryKindFindsOfIt) {
  // Single-kind searches take shortcuts; they must agree with the full search.
  const std::string texts[] = {
      "x\r\ny\rz\u2028w\u0085v\u2029",           "a\u00A0b\u202Fc\u3000d\u200Be\u00ADf\uFEFF",
      "\r\u0301\r\n\u0301 \u00A0\u0301",         "a\u200Db \U0001F469\u200D\U0001F4BB\u00A0x\ty",
      "p\u0430ss\u00A0w\u200Bord\r\ne\u0301\tz",
  };
  // The texts put the kinds next to awkward neighbours: a combining mark after a line break, which
  // cannot join it into one character, and a joiner both inside and outside an emoji sequence.
  for (const auto& text : texts) {
    const auto all = TextInspector::findings(text);
    for (Kind kind : InspectorFinding::allKinds) {
      std::vector<InspectorFinding> expected;
      for (const auto& f : all) {
        // Filtering keeps the order of the full search, so the single-kind search must agree in
        // order, ranges and scalars, not just in number.
        if (f.kind == kind) expected.push_back(f);
      }
      EXPECT_EQ(TextInspector::findings(text, {kind}), expected) << morvelt::transform::rawValue(kind) << ": " << text;
    }
  }
}

TEST(CharacterFindings, AppliesFixes) {
  struct Row {
    InspectorFix fix;
    std::string text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {InspectorFix::plainSpaces, "a\u00A0b\u3000c", "a b c"},
      {InspectorFix::plainSpaces, "a\tb", "a\tb"},
      {InspectorFix::dropInvisible, "a\u200Bb\u00AD", "ab"},
      {InspectorFix::dropInvisible, "\U0001F469\u200D\U0001F4BB", "\U0001F469\u200D\U0001F4BB"},
      {InspectorFix::dropInvisible, "a\u0301\u200D", "a\u0301"},  // one scalar out of a larger character
      {InspectorFix::unixLineEndings, "x\r\ny\rz\u2029", "x\ny\nz\n"},
      {InspectorFix::nfc, "e\u0301\u2126", "\u00E9\u03A9"},
      {InspectorFix::oneScript, "p\u0430ssword \u041Ao\u0442", "password \u041A\u043E\u0442"},
      {InspectorFix::oneScript, "na\u0456\u0308ve", "na\u00EFve"},
      {InspectorFix::all,
       "p\u0430ss\u00A0w\u200Bord\r\ncaf"
       "e\u0301",
       "pass word\ncaf\u00E9"},
      {InspectorFix::all, "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextInspector::apply(row.fix, row.text), row.expected)
        << morvelt::transform::rawValue(row.fix) << ": " << row.text;
  }
  // Runs over the whole list of fixes, so a newly listed one must also leave an empty text
  // unchanged.
  for (InspectorFix fix : morvelt::transform::allInspectorFixes) {
    EXPECT_FALSE(TextInspector::changes(fix, "")) << morvelt::transform::rawValue(fix);
  }
  // After a fix its own kind is gone.
  EXPECT_TRUE(TextInspector::findings(TextInspector::apply(InspectorFix::unixLineEndings, "x\r\ny")).empty());
}

TEST(CharacterFindings, ChangesTellsWhichFixesWouldAct) {
  // Holds something for each listed fix to act on; a new fix in the list needs its own trigger
  // added here, or the loop fails.
  const std::string messy = "p\u0430ss\u00A0w\u200Bord\r\ne\u0301";
  for (InspectorFix fix : morvelt::transform::allInspectorFixes) {
    EXPECT_TRUE(TextInspector::changes(fix, messy)) << morvelt::transform::rawValue(fix);
  }
  EXPECT_FALSE(TextInspector::changes(InspectorFix::plainSpaces, "a\tb"));  // tabs are reported, never changed
  EXPECT_FALSE(TextInspector::changes(InspectorFix::all, "clean text\n"));
  EXPECT_FALSE(TextInspector::changes(InspectorFix::nfc, "\u00E9"));
  EXPECT_TRUE(TextInspector::changes(InspectorFix::nfc, "e\u0301"));
}

// A caller that stops waiting stops the walk: the findings end early, the whole text unread.
TEST(CharacterFindings, StopsEarlyWhenAsked) {
  std::string text;
  // Each round adds four findings (look-alike, space, invisible, line ending), about 16,000 in
  // all, so a walk cut short stands out clearly from a full one.
  for (int i = 0; i < 4000; ++i) text += "p\u0430ss\u00A0w\u200Bord\r\n";
  // The flag means stop when true. A false one must give the same findings as passing no flag.
  const std::atomic<bool> going{false};
  const std::atomic<bool> stop{true};
  const auto all = TextInspector::findings(text, &going);
  EXPECT_EQ(all, TextInspector::findings(text));
  // The flag is set before the call, yet the bound is a tenth of the full list and not zero: the
  // walk may still report some findings before it notices the flag.
  EXPECT_LT(TextInspector::findings(text, &stop).size(), all.size() / 10);
  EXPECT_TRUE(TextInspector::changes(InspectorFix::dropInvisible, text, &going));
}

TEST(CharacterFindings, RawValuesRoundTrip) {
  for (Kind kind : InspectorFinding::allKinds) {
    EXPECT_EQ(morvelt::transform::inspectorKind(morvelt::transform::rawValue(kind)), kind);
  }
  for (InspectorFix fix : morvelt::transform::allInspectorFixes) {
    EXPECT_EQ(morvelt::transform::inspectorFix(morvelt::transform::rawValue(fix)), fix);
  }
  // The round trip alone would still pass if a name changed in both directions at once, so two
  // spellings are pinned literally.
  EXPECT_EQ(morvelt::transform::rawValue(Kind::unusualSpace), "unusualSpace");
  EXPECT_EQ(morvelt::transform::rawValue(InspectorFix::unixLineEndings), "unixLineEndings");
  // An unknown name gives an empty result instead of falling back to some fix.
  EXPECT_FALSE(morvelt::transform::inspectorFix("everything"));
}

}  // namespace

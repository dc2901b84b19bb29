// Applied corrections as the undo and never-correct actions see them, and what the learned
// exceptions take from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutCore/CorrectionJournal.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// A fixed start time in milliseconds, passed in wherever a time is needed, so nothing here depends
// on the real clock.
constexpr std::int64_t kT0 = 1'700'000'000'000;
// One day in milliseconds: 24 × 60 × 60 × 1000.
constexpr std::int64_t kDay = 86'400'000;

const std::string kUS(InputSourceID::us);
const std::string kUkrainian(InputSourceID::ukrainianModern);

// "ghbdsn" typed on the US layout, corrected to "привіт", as the live path reports it.
Correction liveGhbdsn() { return Correction{7, "привіт ", "ghbdsn", kUkrainian, 6.5, {}, {}}; }

// Builds the original text from the edits alone. The first pass pads with blanks up to the
// furthest upper bound and the second writes each original over its range, so a gap between edits
// stays blank: ranges 0–6, 6–7 and 8–14 give "ghbdsn? GHBDSN".
SelectionCorrection correctionWith(std::vector<Edit> edits) {
  SelectionCorrection c;
  for (const Edit& e : edits) c.original.resize(std::max(c.original.size(), e.range.upperBound), ' ');
  for (const Edit& e : edits) c.original.replace(e.range.lowerBound, e.range.length(), e.original);
  // Both loops read `edits`, so it is moved only after them, and apply reads the moved list in
  // `c`.
  c.edits = std::move(edits);
  c.corrected = SelectionCorrection::apply(c.edits, c.original);
  return c;
}

}  // namespace

// The live correction replaces seven characters, the word and its closing blank. The blank appears
// in both texts, but the edit covers only 0–6, so the rule is learned from the word without it.
TEST(CorrectionJournal, ALiveCorrectionIsRecordedAsOneEditOverTheTypedWord) {
  const AppliedCorrection applied(liveGhbdsn(), kUS, "com.example.editor", 42, {ukrainian(), us(), russian()}, kT0);
  EXPECT_EQ(applied.original(), "ghbdsn ");
  EXPECT_EQ(applied.corrected(), "привіт ");
  EXPECT_EQ(applied.correction.edits, (std::vector<Edit>{{{0, 6}, "ghbdsn", "привіт", 6.5, kUkrainian, kUS}}));
  EXPECT_EQ(applied.correction.pooledLanguage, LanguageTag::uk);
  EXPECT_TRUE(applied.correction.skipped.empty());
  EXPECT_FALSE(applied.forced);
  EXPECT_FALSE(applied.toLineStart);
  EXPECT_EQ(applied.pid, 42);
  EXPECT_EQ(applied.appliedAt, kT0);
  // Layouts by identifier.
  std::vector<std::string> ids;
  for (const LayoutTable& t : applied.layouts) ids.push_back(t.sourceID());
  // The constructor got Ukrainian, US, Russian and sorts them by identifier. "US" comes before
  // "Ukrainian-PC" because a capital S sorts before a small k.
  EXPECT_EQ(ids, (std::vector<std::string>{"com.apple.keylayout.RussianWin", "com.apple.keylayout.US",
                                           "com.apple.keylayout.Ukrainian-PC"}));
  // Its one rule keys the word on the keys that typed it.
  EXPECT_EQ(CorrectionJournal::rules(applied),
            (std::vector<CorrectionJournal::Rule>{{*ExceptionKey::fromText("ghbdsn", us()), "ghbdsn"}}));
}

// Edit ranges count from the front of the text, so a tail added at the end of both texts leaves
// them valid: after " ," is added, 0–6 still reads "ghbdsn".
TEST(CorrectionJournal, AppendingATailKeepsEveryRange) {
  const SelectionCorrection word = AppliedCorrection(liveGhbdsn(), kUS, "", 1, {}, kT0).correction;
  EXPECT_EQ(word.appendingTail(""), word);

  const SelectionCorrection longer = word.appendingTail(" ,");
  EXPECT_EQ(longer.original, "ghbdsn  ,");
  EXPECT_EQ(longer.corrected, "привіт  ,");
  EXPECT_EQ(longer.edits, word.edits);
  EXPECT_EQ(longer.edits[0].range.of(longer.original), "ghbdsn");
  EXPECT_EQ(longer.pooledLanguage, word.pooledLanguage);
}

// Five edits give three rules: the punctuation edit gives none, and the second "ghbdsn" has the
// same key as the first.
TEST(CorrectionJournal, RulesComeOncePerCorrectedWord) {
  const SelectionCorrection c = correctionWith({
      {{0, 6}, "ghbdsn", "привіт", 6.5, kUkrainian, kUS},
      {{6, 7}, "?", ",", 0, kUkrainian, kUS},                // retyped punctuation teaches nothing
      {{8, 14}, "GHBDSN", "ПРИВІТ", 6.5, kUkrainian, kUS},   // other keys (Shift), same text
      {{15, 21}, "ghbdsn", "привіт", 6.5, kUkrainian, kUS},  // the same word again
      {{22, 28}, "руддщ1", "hello1", 3, kUS, "com.apple.keylayout.Russian-Phonetic"},
  });
  const std::vector<LayoutTable> layouts{us(), ukrainian()};
  const auto rules = CorrectionJournal::rules(c, layouts);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (CorrectionJournal::Rule{*ExceptionKey::fromText("ghbdsn", us()), "ghbdsn"}));
  EXPECT_EQ(rules[1].sample, "GHBDSN");
  // The texts are equal once normalised, so it is the Shift in the keystrokes that makes these two
  // keys differ.
  EXPECT_NE(rules[1].key, rules[0].key);
  // A typed layout that is not among the tables gives a key of the text alone.
  EXPECT_EQ(rules[2].key, *ExceptionKey::fromString("руддщ1"));
  EXPECT_FALSE(rules[2].key.keySeq.has_value());

  // The plain key list follows the same selection and order as the rules.
  EXPECT_EQ(CorrectionJournal::keys(c, layouts), (std::vector<ExceptionKey>{rules[0].key, rules[1].key, rules[2].key}));
}

// A forced correction gives no rules, so undoing it leaves the index empty. A live one gives one
// rule, and each undo of it counts towards the offer.
TEST(CorrectionJournal, UndosTeachPenaltiesAndAskOnTheThird) {
  ExceptionIndex index;
  const AppliedCorrection forced(correctionWith({{{0, 6}, "ghbdsn", "привіт", 6.5, kUkrainian, kUS}}), "app", 1, {us()},
                                 kT0, true, true);
  EXPECT_TRUE(CorrectionJournal::rules(forced).empty());
  EXPECT_TRUE(CorrectionJournal::recordUndo(forced, index, kT0).empty());
  EXPECT_TRUE(index.rows().empty());
  // Acceptance still sees the keys of a forced correction.
  EXPECT_EQ(CorrectionJournal::keys(forced.correction, forced.layouts).size(), 1u);

  const AppliedCorrection live(liveGhbdsn(), kUS, "app", 1, {us(), ukrainian()}, kT0);
  const ExceptionKey key = *ExceptionKey::fromText("ghbdsn", us());
  EXPECT_TRUE(CorrectionJournal::recordUndo(live, index, kT0).empty());
  EXPECT_TRUE(CorrectionJournal::recordUndo(live, index, kT0 + kDay).empty());
  // The undos fall on days 0, 1 and 13, inside one window of fourteen days, so the third reports
  // an escalation with a count of 3.
  EXPECT_EQ(CorrectionJournal::recordUndo(live, index, kT0 + 13 * kDay), (std::vector<Escalation>{{key, "app", 3}}));
  // The penalty belongs to the application where the undo happened; another scope sees none.
  EXPECT_GT(index.bias(key, "app"), 0);
  EXPECT_EQ(index.bias(key, "other"), 0);
}

// Repeating the action does not merge with the earlier row: two equal calls leave two rows that
// differ only in their ids.
TEST(CorrectionJournal, NeverCorrectAppendsAHardSkipEachTime) {
  ExceptionIndex index;
  const CorrectionJournal::Rule rule{*ExceptionKey::fromText("ghbdsn", us()), "ghbdsn"};
  CorrectionJournal::neverCorrect(rule, "app", index, kT0);
  CorrectionJournal::neverCorrect(rule, "app", index, kT0);
  const auto rows = index.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].id, rows[1].id);
  ExceptionRow second = rows[1];
  // With the id copied over, one comparison covers all the remaining fields.
  second.id = rows[0].id;
  EXPECT_EQ(second, rows[0]);
  EXPECT_EQ(rows[0].kind, ExceptionRow::Kind::hardSkip);
  EXPECT_EQ(rows[0].sampleText, "ghbdsn");
  EXPECT_EQ(rows[0].keySeq, rule.key.keySeq);
  EXPECT_EQ(rows[0].createdAt, kT0);
  EXPECT_TRUE(index.isHardSkipped(rule.key, "app"));
  EXPECT_FALSE(index.isHardSkipped(rule.key, "other"));
}

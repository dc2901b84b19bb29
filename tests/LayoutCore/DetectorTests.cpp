/*
 * Checks how keystrokes become scored readings and when one of them replaces the typed text.
 * Several tests go through evidenceOf, which finds the keys behind a text in the active layout and
 * has the detector render them in the candidate layouts. The resulting evidence holds the distinct
 * readings, best first, and decision or acceptable then weighs the lead over the typed text
 * against margin and penalty. Evidence does not depend on the margin, so one piece of it can be
 * judged by several detectors. The models are the small trained ones, so the expected winners rest
 * on their few sentences.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LayoutDetector.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// The defaults are a margin of 1.5 and a minimum word length of two; tests override just the value
// they examine.
LayoutDetector detector(double margin = 1.5, std::int64_t minimumLength = 2) {
  return LayoutDetector(tinyModels(), margin, GuardList{minimumLength, {}});
}

// The text is written as it appears in the active layout and turned back into keys, so it must be
// typeable there. Passing false for `guarded` turns off the shape guards, not the scoring.
std::optional<Evidence> evidenceOf(const LayoutDetector& d, std::string_view typed, const LayoutTable& active,
                                   const std::vector<LayoutTable>& candidates = trio(), bool guarded = true) {
  return d.evidence(keys(typed, active), active, candidates, nullptr, guarded);
}

}  // namespace

TEST(LayoutDetector, WrongLayoutWordsAreCorrectedAndEnglishStays) {
  struct Row {
    const char* typed;
    const char* active;
    std::optional<std::string> corrected;
    const char* target;
  };
  // An empty `corrected` means the word must be left alone. ";jdnbq" shows why punctuation can
  // belong to a word: its semicolon key types ж in the Ukrainian layout.
  const Row rows[] = {
      {"ghbdsn", "com.apple.keylayout.US", "привіт", "com.apple.keylayout.Ukrainian-PC"},
      {"ghbdtn", "com.apple.keylayout.US", "привет", "com.apple.keylayout.RussianWin"},
      {";jdnbq", "com.apple.keylayout.US", "жовтий", "com.apple.keylayout.Ukrainian-PC"},
      {"Ghbdsn", "com.apple.keylayout.US", "Привіт", "com.apple.keylayout.Ukrainian-PC"},
      {"руддщ", "com.apple.keylayout.Ukrainian-PC", "hello", "com.apple.keylayout.US"},
      {"hello", "com.apple.keylayout.US", std::nullopt, ""},
      {"people", "com.apple.keylayout.US", std::nullopt, ""},
      {"привіт", "com.apple.keylayout.Ukrainian-PC", std::nullopt, ""},
  };
  const LayoutDetector d = detector();
  for (const Row& row : rows) {
    const Detection result = d.detect(keys(row.typed, layout(row.active)), layout(row.active), trio());
    // Rows that expect no change end here, because the checks below read a correction that must
    // exist.
    if (!row.corrected) {
      EXPECT_TRUE(result.isLeave()) << row.typed << " -> " << (result.correct ? result.correct->text : "");
      continue;
    }
    ASSERT_FALSE(result.isLeave()) << row.typed;
    EXPECT_EQ(result.correct->text, *row.corrected) << row.typed;
    EXPECT_EQ(result.correct->target.sourceID(), row.target) << row.typed;
    // The lead has to reach the default margin of the detector made above.
    EXPECT_GE(result.correct->delta, 1.5) << row.typed;
  }
}

TEST(LayoutDetector, EvidenceRendersScoresAndOrdersEveryLayout) {
  const LayoutDetector d = detector();
  const auto e = evidenceOf(d, "ghbdsn", us());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->observed, "ghbdsn");
  ASSERT_EQ(e->distinct.size(), 3u);  // привіт, привыт, ghbdsn
  EXPECT_EQ(must(e->best()).text, "привіт");
  // Checking both directions shows the order is strict: neighbouring readings never tie, so the
  // best one is well defined.
  for (std::size_t i = 1; i < e->distinct.size(); ++i) {
    EXPECT_TRUE(LayoutDetector::ordered(e->distinct[i - 1], e->distinct[i])) << i;
    EXPECT_FALSE(LayoutDetector::ordered(e->distinct[i], e->distinct[i - 1])) << i;
  }
  ASSERT_NE(e->observedReading(), nullptr);
  EXPECT_EQ(must(e->observedReading()).text, "ghbdsn");
  EXPECT_EQ(e->observedValue, must(e->observedReading()).value);
  EXPECT_EQ(e->renderings.size(), 3u);
  EXPECT_EQ(e->renderings.at("com.apple.keylayout.RussianWin").text, "привыт");
  EXPECT_EQ(e->delta(), must(e->best()).value - e->observedValue);
  EXPECT_TRUE(e->wordCharacters->contains(";"));
  EXPECT_EQ(must(must(e->best()).variant(LanguageTag::uk)).target.sourceID(), "com.apple.keylayout.Ukrainian-PC");
  // On these keys the Russian layout types "привыт", so the Russian variant belongs to another
  // reading.
  EXPECT_EQ(must(e->best()).variant(LanguageTag::ru), nullptr);
  EXPECT_EQ(d.decision(*e, 0)->text, "привіт");
  // A penalty as large as the lead leaves the word.
  EXPECT_EQ(d.decision(*e, *e->delta()), std::nullopt);
}

// Missing evidence differs from evidence without readings: here there is nothing to score, because
// a key has no character or the guards refuse the shape of the text.
TEST(LayoutDetector, NoEvidenceForKeysThatAreNoWord) {
  const LayoutDetector d = detector();
  // A key the active layout does not map.
  std::vector<KeyStroke> unmapped = keys("ghb", us());
  unmapped.push_back({0x7A, 0});  // F1
  EXPECT_EQ(d.evidence(unmapped, us(), trio(), nullptr, true), std::nullopt);
  // Shape guards on the typed text, and the same keys scored with the guards off.
  for (const char* typed : {"snake_case", "me@host", "http://x", "a1"}) {
    EXPECT_EQ(evidenceOf(d, typed, us()), std::nullopt) << typed;
    // The same keys do give evidence without guards, so the refusal above comes from the guards
    // and not from the keys.
    EXPECT_TRUE(evidenceOf(d, typed, us(), trio(), false)) << typed;
  }
}

TEST(LayoutDetector, UnmodelledLayoutsGiveNoReading) {
  const LayoutDetector d = detector();
  const LayoutTable& by = layout("com.apple.keylayout.Byelorussian");
  const std::vector<LayoutTable> withBy{us(), ukrainian(), by};
  const auto e = evidenceOf(d, "ghbdsn", us(), withBy);
  ASSERT_TRUE(e);
  // The small models cover Ukrainian, Russian and English only, so a Belarusian candidate is
  // dropped instead of getting a score.
  EXPECT_FALSE(e->renderings.contains("com.apple.keylayout.Byelorussian"));
  // Active Belarusian: a text no modelled layout renders alike has no evidence...
  EXPECT_EQ(evidenceOf(d, "ў", by, withBy), std::nullopt);
  // ...while one the Ukrainian layout renders alike is scored as that reading.
  const auto shared = evidenceOf(d, "дзень", by, withBy);
  ASSERT_TRUE(shared);
  ASSERT_NE(shared->observedReading(), nullptr);
  // The typed text is matched to a reading by what it says, not by the active layout, so the
  // target is Ukrainian although Belarusian is active.
  EXPECT_EQ(must(shared->observedReading()).target.sourceID(), "com.apple.keylayout.Ukrainian-PC");
}

TEST(LayoutDetector, EqualRenderingsFormOneReadingByPreference) {
  const LayoutDetector d = detector();
  // ABC comes first and is the active layout, and US is listed twice, so neither list order nor
  // activity can explain the result below.
  const std::vector<LayoutTable> layouts{abc(), us(), ukrainian(), russian(), us()};
  const auto e = evidenceOf(d, "hello", abc(), layouts);
  ASSERT_TRUE(e);
  const Reading& hello = must(e->observedReading());
  EXPECT_EQ(hello.target.sourceID(), "com.apple.keylayout.US");
  ASSERT_EQ(hello.group.size(), 2u);  // US once, though listed twice
  EXPECT_EQ(hello.group[1].target.sourceID(), "com.apple.keylayout.ABC");

  // Ukrainian and Russian type "привет" alike on these keys: one reading, best score first.
  const auto privet = evidenceOf(d, "ghbdtn", us());
  ASSERT_TRUE(privet);
  const Reading& best = must(privet->best());
  ASSERT_EQ(best.group.size(), 2u);
  // The group takes its target and value from its best variant, while the others stay reachable
  // through variant().
  EXPECT_EQ(best.target.sourceID(), "com.apple.keylayout.RussianWin");
  EXPECT_EQ(best.value, privet->renderings.at("com.apple.keylayout.RussianWin").score);
  EXPECT_GE(best.value, privet->renderings.at("com.apple.keylayout.Ukrainian-PC").score);
  EXPECT_NE(best.variant(LanguageTag::uk), nullptr);
}

TEST(LayoutDetector, MarginIsInclusiveAndPenaltyCounts) {
  const auto e = evidenceOf(detector(), "ghbdsn", us());
  ASSERT_TRUE(e);
  const double delta = *e->delta();
  const Reading& best = must(e->best());
  EXPECT_TRUE(detector(delta).acceptable(best, *e, 0));
  // nextafter gives the smallest double above the lead, so a margin just one step higher already
  // fails; a margin equal to the lead passes.
  EXPECT_FALSE(detector(std::nextafter(delta, 100.0)).acceptable(best, *e, 0));
  // The penalty is taken off the lead before the comparison: this leaves 1.0 + 1e-9 against a
  // margin of 1.0, and the next line leaves 1.0 − 1e-9.
  EXPECT_TRUE(detector(1.0).acceptable(best, *e, delta - 1.0 - 1e-9));
  EXPECT_FALSE(detector(1.0).acceptable(best, *e, delta - 1.0 + 1e-9));
  // The typed text itself is never acceptable, and a short word never is either.
  EXPECT_FALSE(detector().acceptableIgnoringMargin(must(e->observedReading()), *e));
  // "привіт" has six letters, one short of the minimum of seven.
  EXPECT_FALSE(detector(1.5, 7).acceptableIgnoringMargin(best, *e));
}

TEST(LayoutDetector, WhenTheTypedTextScoresBestNothingIsChosen) {
  const LayoutDetector d(tinyModels(), -100.0, GuardList{2, {}});  // any lead would do
  const auto e = evidenceOf(d, "hello", us());
  ASSERT_TRUE(e);
  EXPECT_EQ(must(e->best()).text, "hello");
  // The decision considers only the best reading. When that is the typed text, it does not move on
  // to the next one.
  EXPECT_EQ(d.decision(*e, 0), std::nullopt);
  EXPECT_TRUE(d.acceptable(e->distinct[1], *e, 0));  // a lower reading would pass, but is not chosen
}

TEST(LayoutDetector, TrailingPunctuationIsCutBeforeTheGuardsJudge) {
  const LayoutDetector d = detector();
  // A hand-made Evidence with only the observed text is enough, since this check reads no scores.
  Evidence e;
  e.observed = "ghbdsn?";
  auto judged = [&](std::string text) {
    Reading r;
    r.text = std::move(text);
    r.target = ukrainian();
    return d.acceptableIgnoringMargin(r, e);
  };
  // The comma is cut first, so the guards judge "привіт".
  EXPECT_TRUE(judged("привіт,"));
  EXPECT_TRUE(judged("привіт.?!"));
  EXPECT_TRUE(judged("мʼяз'"));     // a trailing apostrophe stays and is word-like
  EXPECT_FALSE(judged("при,віт"));  // inner punctuation is judged
  // Cutting the trailing marks leaves no word to accept.
  EXPECT_FALSE(judged("...,"));
  EXPECT_FALSE(judged("ghbdsn?"));  // the typed text itself
}

// Digits read as no word in any layout of the trio, so the evidence exists but holds no readings;
// code that uses best() or delta() must expect that.
TEST(LayoutDetector, KeysThatTypeNoLettersGiveEmptyEvidence) {
  const LayoutDetector d = detector();
  // The guards are off so that the digits get as far as scoring.
  const auto e = evidenceOf(d, "123", us(), trio(), false);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->distinct.empty());
  // Without a reading of the typed text, its value falls back to the floor of the English model,
  // the language of the active US layout.
  EXPECT_EQ(e->observedValue, tinyModels().at(LanguageTag::en).floor());
  EXPECT_EQ(e->delta(), std::nullopt);
  EXPECT_TRUE(d.detect(keys("123", us()), us(), trio()).isLeave());
}

// The set depends on the layouts passed in: a punctuation character counts when its key types a
// letter in another of them.
TEST(LayoutDetector, WordCharactersArePunctuationKeysThatTypeLettersElsewhere) {
  const std::vector<LayoutTable> usUa{us(), ukrainian()};
  const CharacterSet w = LayoutDetector::wordCharacters(usUa);
  // "<" and ">" are Shift with the comma and period keys (Б and Ю), although the extra key of
  // ISO keyboards types them too.
  for (const char* c : {";", "'", "[", "]", ",", ".", "\\", ":", "\"", "{", "}", "<", ">", "|"}) {
    EXPECT_TRUE(w.contains(c)) << c;
  }
  // These are letters already, or sit on keys that type no letter in either layout.
  for (const char* c : {"/", "1", "a", "ж", "-"}) EXPECT_FALSE(w.contains(c)) << c;
  EXPECT_TRUE(LayoutDetector::wordCharacters(trio()).contains("`"));  // ё in the Russian layout
  // A single layout has no other to lend its punctuation keys a letter, so the set is empty.
  EXPECT_TRUE(LayoutDetector::wordCharacters(std::vector<LayoutTable>{us()}).empty());
}

// Building from a level takes both the margin and the guards from it, so the two cannot drift
// apart.
TEST(LayoutDetector, LevelSetsTheMarginAndTheMinimumLength) {
  const LayoutDetector d(tinyModels(), AggressivenessLevel::cautious());
  EXPECT_EQ(d.margin, 2.0);
  EXPECT_EQ(d.guards, (GuardList{2, {}}));
  EXPECT_EQ(d.models.size(), 3u);
}

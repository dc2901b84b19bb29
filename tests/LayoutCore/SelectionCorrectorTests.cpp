// The selection corrector with the real layout tables and the shipped language models:
// selections typed in the wrong layout, mixed with right ones, guarded spans, the user's
// exceptions, the lexicon veto, forced conversion and the diagnostic ladder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/SelectionCorrector.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// As the console modes build it: the production policy, minimum length 2.
SelectionCorrector corrector(std::shared_ptr<ExceptionIndex> exceptions = nullptr, LexiconVeto veto = LexiconVeto::off,
                             std::shared_ptr<const LexiconOracle> lexicon = nullptr) {
  const LayoutDetector detector(shippedModels(), CorrectionPolicy::production.margin, GuardList{2, {}});
  return SelectionCorrector(detector, trio(), CorrectionPolicy::production.contextMargin, std::move(exceptions), veto,
                            std::move(lexicon));
}

std::vector<GuardReason> reasons(const SelectionCorrection& c) {
  std::vector<GuardReason> out;
  for (const Skip& s : c.skipped) out.push_back(s.reason);
  return out;
}

std::string describe(const SelectionCorrection& c) {
  std::ostringstream os;
  os << '"' << c.original << "\" -> \"" << c.corrected << "\"\n";
  for (const Edit& e : c.edits) os << "  " << e << '\n';
  for (const Skip& s : c.skipped) os << "  " << s << '\n';
  for (const Abandoned& a : c.abandoned) os << "  " << a << '\n';
  return os.str();
}

// Every edit replaces its own stretch of the original, in order, and applying them gives
// the corrected text.
void expectConsistent(const SelectionCorrection& c) {
  std::size_t end = 0;
  for (const Edit& e : c.edits) {
    EXPECT_GE(e.range.lowerBound, end) << describe(c);
    EXPECT_EQ(e.range.of(c.original), e.original) << describe(c);
    end = e.range.upperBound;
  }
  for (const Skip& s : c.skipped) EXPECT_EQ(s.range.of(c.original), s.text) << describe(c);
  EXPECT_EQ(SelectionCorrection::apply(c.edits, c.original), c.corrected);
}

}  // namespace

TEST(SelectionCorrector, CorrectsWrongLayoutWordsAndLeavesTheRest) {
  struct Row {
    const char* text;
    const char* active;
    const char* corrected;
  };
  const Row rows[] = {
      {"ghbdsn", "com.apple.keylayout.US", "привіт"},
      {"ghbdtn", "com.apple.keylayout.US", "привет"},
      {"the people said ghbdtn and ;jdnbq", "com.apple.keylayout.US", "the people said привет and жовтий"},
      // A sentence with a word on the semicolon key and words keyed for Russian.
      {"ghjnz;jv nb;yz", "com.apple.keylayout.US", "протяжом тижня"},
      {"vfvf b gfgf", "com.apple.keylayout.US", "мама и папа"},
      // Typed on a Cyrillic layout, meant as English.
      {"руддщ цщкдв", "com.apple.keylayout.Ukrainian-PC", "hello world"},
      // Right as typed: nothing changes.
      {"there is nothing to change here", "com.apple.keylayout.US", "there is nothing to change here"},
      {"сьогодні ми прийдемо додому", "com.apple.keylayout.Ukrainian-PC", "сьогодні ми прийдемо додому"},
      {"", "com.apple.keylayout.US", ""},
  };
  const SelectionCorrector c = corrector();
  for (const Row& row : rows) {
    const SelectionCorrection result = c.correct(row.text, layout(row.active), "");
    EXPECT_EQ(result.corrected, row.corrected) << describe(result);
    EXPECT_EQ(result.original, row.text);
    expectConsistent(result);
  }
}

TEST(SelectionCorrector, EditsNameTheirLayoutsAndMargins) {
  const SelectionCorrection result = corrector().correct("ghbdsn", us(), "com.example.editor");
  ASSERT_EQ(result.edits.size(), 1u) << describe(result);
  const Edit& edit = result.edits[0];
  EXPECT_EQ(edit.range, (TextRange{0, 6}));
  EXPECT_EQ(edit.original, "ghbdsn");
  EXPECT_EQ(edit.replacement, "привіт");
  EXPECT_EQ(edit.typedSourceID, InputSourceID::us);
  EXPECT_EQ(edit.targetSourceID, InputSourceID::ukrainianModern);
  EXPECT_GE(edit.margin, CorrectionPolicy::production.margin);
  EXPECT_EQ(result.pooledLanguage, LanguageTag::uk);
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_TRUE(result.abandoned.empty());
  EXPECT_EQ(result.guardSkipRatio, 0);
}

TEST(SelectionCorrector, EmptyTextGivesAnEmptyResult) {
  const SelectionCorrection result = corrector().correct("", us(), "");
  EXPECT_EQ(result, (SelectionCorrection{"", {}, "", {}, 0, std::nullopt, {}}));
  EXPECT_EQ(corrector().force("  \n ", us(), "").corrected, "  \n ");
}

TEST(SelectionCorrector, GuardedSpansAreSkippedWholeAndSplitRuns) {
  struct Row {
    const char* text;
    const char* corrected;
    std::vector<GuardReason> reasons;
    double ratio;
  };
  const Row rows[] = {
      {"ghbdsn https://example.org ;jdnbq", "привіт https://example.org жовтий", {GuardReason::url}, 1.0 / 3},
      {"ghbdsn 2024 ;jdnbq", "привіт 2024 жовтий", {GuardReason::digits}, 1.0 / 3},
      {"vfvf me@example.org", "мама me@example.org", {GuardReason::emailOrMention}, 0.5},
      {"/usr/bin", "/usr/bin", {GuardReason::path}, 1},
      {"ghbdsn snake_case", "привіт snake_case", {GuardReason::identifier}, 0.5},
      // Token guards: the span is split into words and only the word is left alone.
      {"NASA ghbdsn", "NASA привіт", {GuardReason::allCaps}, 0},
      {"ghbвіт", "ghbвіт", {GuardReason::mixedScript}, 0},
      {"ghbdsn aaah", "привіт aaah", {GuardReason::repeated}, 0},
  };
  const SelectionCorrector c = corrector();
  for (const Row& row : rows) {
    const SelectionCorrection result = c.correct(row.text, us(), "");
    EXPECT_EQ(result.corrected, row.corrected) << describe(result);
    EXPECT_EQ(reasons(result), row.reasons) << describe(result);
    EXPECT_DOUBLE_EQ(result.guardSkipRatio, row.ratio) << describe(result);
    expectConsistent(result);
  }
}

TEST(SelectionCorrector, ShortWordsGoWithTheirRunButNotAcrossABreak) {
  const SelectionCorrector c = corrector();
  // "b" alone is too short; in a run of Russian words it is the conjunction on the B key,
  // converted with them, and its tooShort skip leaves the result.
  const SelectionCorrection run = c.correct("vfvf b gfgf", us(), "");
  EXPECT_EQ(run.corrected, "мама и папа") << describe(run);
  EXPECT_TRUE(run.skipped.empty()) << describe(run);

  struct Row {
    const char* text;
    const char* corrected;
  };
  const Row rows[] = {
      {"vfvf\nb", "мама\nb"},            // a line break ends the run
      {"vfvf hello b", "мама hello b"},  // so does a word that was typed right
  };
  for (const Row& row : rows) {
    const SelectionCorrection result = c.correct(row.text, us(), "");
    EXPECT_EQ(result.corrected, row.corrected) << describe(result);
    EXPECT_EQ(reasons(result), std::vector<GuardReason>{GuardReason::tooShort}) << describe(result);
  }
}

TEST(SelectionCorrector, PunctuationIsRetypedOnTheSameKeys) {
  // "?" is Shift and the slash key, which types "," in the Russian and Ukrainian layouts; the
  // comma key types a letter there, so a comma glued to a word goes with the word.
  const SelectionCorrection result = corrector().correct("rfr ltkf?", us(), "");
  EXPECT_EQ(result.corrected, "как дела,") << describe(result);
  ASSERT_EQ(result.edits.size(), 3u);
  EXPECT_EQ(result.edits[2],
            (Edit{{8, 9}, "?", ",", 0, std::string(InputSourceID::russianPC), std::string(InputSourceID::us)}));
}

TEST(SelectionCorrector, CapitalsOnShiftedPunctuationKeysComeBack) {
  // Б and Ю are Shift with the comma and period keys: "<" and ">" in the US layout, which
  // also types them on the extra ISO key, "/" in the Cyrillic layouts.
  const struct {
    const char* typed;
    const char* meant;
  } rows[] = {
      {"<f,wz", "Бабця"}, {"<jhbc", "Борис"},           {"<jkmijq", "Большой"},
      {">kz", "Юля"},     {"<s,ksjntrf", "Бібліотека"}, {"<jkmijq <jhbc", "Большой Борис"},
  };
  const SelectionCorrector c = corrector();
  for (const auto& row : rows) {
    const SelectionCorrection result = c.correct(row.typed, us(), "");
    EXPECT_EQ(result.corrected, row.meant) << describe(result);
    expectConsistent(result);
  }
}

TEST(SelectionCorrector, CorrectlyTypedTextComesBackUnchanged) {
  // Punctuation is retyped only with a word of its run, and a run of one-letter words with
  // their dots ("г.", "т. е." read as "u/", "n/ t/" in English) holds no word to convert.
  const struct {
    const char* text;
    const LayoutTable& layout;
  } rows[] = {
      {"Население составляет 798 человек (2008 г.), плотность", russian()},
      {"(2008 г.),", russian()},
      {"Память освобождается (т. е. возвращается системе).", russian()},
      {"Київ, Львів і Харків — міста України (див. також: Одеса).", ukrainian()},
      {"The population was 798 (2008 census), density: 12/km.", us()},
      {"Large <tables> and >> redirects, e.g. a<b.", us()},
  };
  const SelectionCorrector c = corrector();
  for (const auto& row : rows) {
    const SelectionCorrection result = c.correct(row.text, row.layout, "");
    EXPECT_TRUE(result.edits.empty()) << describe(result);
    EXPECT_EQ(result.corrected, row.text);
  }
}

TEST(SelectionCorrector, PoolsCyrillicRunsToOneLanguage) {
  const SelectionCorrector c = corrector();
  // Mostly Ukrainian; the last line alone reads best as Russian but is converted with the
  // Ukrainian layout, which types the same letters.
  const SelectionCorrection mostlyUkrainian = c.correct("Ljhjuf vfvj z ghjnz;jv nb;yz\nghbdtn", us(), "");
  EXPECT_EQ(mostlyUkrainian.pooledLanguage, LanguageTag::uk) << describe(mostlyUkrainian);
  ASSERT_FALSE(mostlyUkrainian.edits.empty());
  EXPECT_EQ(mostlyUkrainian.edits.back().replacement, "привет");
  EXPECT_EQ(mostlyUkrainian.edits.back().targetSourceID, InputSourceID::ukrainianModern);
  // The same word alone goes to Russian.
  EXPECT_EQ(c.correct("ghbdtn", us(), "").edits.at(0).targetSourceID, InputSourceID::russianPC);

  // Equal Ukrainian and Russian totals pool to Russian.
  const SelectionCorrection tie = c.correct("ghbdsn\nghbdtn", us(), "");
  EXPECT_EQ(tie.pooledLanguage, LanguageTag::ru) << describe(tie);
  for (const Edit& e : tie.edits) EXPECT_EQ(e.targetSourceID, InputSourceID::russianPC) << describe(tie);

  EXPECT_EQ(c.correct("руддщ", ukrainian(), "").pooledLanguage, std::nullopt);
}

TEST(SelectionCorrector, TheUsersExceptionsAreHonoured) {
  const auto index = std::make_shared<ExceptionIndex>();
  const ExceptionRow rows[] = {
      ExceptionRow::hardSkip(*ExceptionKey::fromText("vfvf", us()), "com.example.editor", "vfvf", 0),
      ExceptionRow::makeBias(*ExceptionKey::fromText("ghbdsn", us()), "com.example.editor", 10.0, 3, 0),
  };
  index->add(rows);
  const SelectionCorrector c = corrector(index);

  // The hard skip is listed as the user's, splits the run, and leaves "b" alone too short.
  const SelectionCorrection skipped = c.correct("vfvf b", us(), "com.example.editor");
  EXPECT_EQ(skipped.corrected, "vfvf b") << describe(skipped);
  EXPECT_EQ(reasons(skipped), (std::vector<GuardReason>{GuardReason::userException, GuardReason::tooShort}));
  // A learned penalty larger than the evidence keeps the word.
  EXPECT_EQ(c.correct("ghbdsn", us(), "com.example.editor").corrected, "ghbdsn");
  // Both rows belong to one application.
  EXPECT_EQ(c.correct("vfvf b ghbdsn", us(), "com.example.other").corrected, "мама и привыт");
}

TEST(SelectionCorrector, TheLexiconVetoAbandonsAKnownWord) {
  // "ghbdsn" is taken to be an English word here; its reading is no Ukrainian word.
  const auto lexicon =
      std::make_shared<FakeLexicon>(FakeLexicon::Words{{LanguageTag::en, {"ghbdsn"}}, {LanguageTag::uk, {"мама"}}});
  const SelectionCorrection vetoed =
      corrector(nullptr, LexiconVeto::targetIsNotAWord, lexicon).correct("ghbdsn", us(), "");
  EXPECT_EQ(vetoed.corrected, "ghbdsn");
  EXPECT_TRUE(vetoed.edits.empty());
  EXPECT_EQ(vetoed.abandoned, (std::vector<Abandoned>{{{0, 6}, "ghbdsn", "привіт", std::nullopt, "привіт"}}));
  // The run was decided for the Ukrainian layout, but with its only word left alone its
  // question mark stays too (it is the comma in that layout).
  const SelectionCorrection withMark =
      corrector(nullptr, LexiconVeto::targetIsNotAWord, lexicon).correct("ghbdsn?", us(), "");
  EXPECT_EQ(withMark.corrected, "ghbdsn?") << describe(withMark);
  EXPECT_EQ(corrector().correct("ghbdsn?", us(), "").corrected, "привіт,");

  // A reading the lexicon knows is not vetoed; with the veto off nothing is asked.
  const auto knows =
      std::make_shared<FakeLexicon>(FakeLexicon::Words{{LanguageTag::en, {"ghbdsn"}}, {LanguageTag::uk, {"привіт"}}});
  EXPECT_EQ(corrector(nullptr, LexiconVeto::targetIsNotAWord, knows).correct("ghbdsn", us(), "").corrected, "привіт");
  EXPECT_EQ(corrector(nullptr, LexiconVeto::off, lexicon).correct("ghbdsn", us(), "").corrected, "привіт");
  EXPECT_EQ(corrector(nullptr, LexiconVeto::observedIsAWord, knows).correct("ghbdsn", us(), "").corrected, "ghbdsn");
}

TEST(SelectionCorrector, TheLexiconBreaksTheTieBetweenUkrainianAndRussianReadings) {
  // The models read these keys best as Russian, and the Ukrainian reading beats the margin too.
  ASSERT_EQ(corrector().correct("vscnbnm", us(), "").corrected, "мыстить");
  ASSERT_EQ(corrector().correct("rkfdsi", us(), "").corrected, "клавыш");
  ASSERT_EQ(corrector().correct("hb,s", us(), "").corrected, "рибі");
  const auto ukrainianWords = std::make_shared<FakeLexicon>(
      FakeLexicon::Words{{LanguageTag::uk, {"містить", "клавіш"}}, {LanguageTag::ru, {"привет"}}});
  struct Row {
    const char* typed;
    std::shared_ptr<const LexiconOracle> lexicon;
    const char* corrected;
  };
  const Row rows[] = {
      // The lexicon knows the Ukrainian reading and not the Russian one.
      {"vscnbnm", ukrainianWords, "містить"},
      {"rkfdsi vscnbnm", ukrainianWords, "клавіш містить"},
      // It knows both, or neither, or knows no Ukrainian: the models decide.
      {"vscnbnm",
       std::make_shared<FakeLexicon>(
           FakeLexicon::Words{{LanguageTag::uk, {"містить"}}, {LanguageTag::ru, {"мыстить"}}}),
       "мыстить"},
      {"vscnbnm", std::make_shared<FakeLexicon>(FakeLexicon::Words{{LanguageTag::uk, {"мама"}}}), "мыстить"},
      {"vscnbnm", std::make_shared<FakeLexicon>(FakeLexicon::Words{{LanguageTag::ru, {"мыстить"}}}), "мыстить"},
      {"vscnbnm", std::make_shared<EmptyLexicon>(), "мыстить"},
      // Either way round: the models read these keys as Ukrainian.
      {"hb,s",
       std::make_shared<FakeLexicon>(FakeLexicon::Words{{LanguageTag::uk, {"риба"}}, {LanguageTag::ru, {"рибы"}}}),
       "рибы"},
  };
  for (const Row& row : rows) {
    const SelectionCorrection c = corrector(nullptr, LexiconVeto::off, row.lexicon).correct(row.typed, us(), "");
    EXPECT_EQ(c.corrected, row.corrected) << describe(c);
  }
}

TEST(SelectionCorrector, TheLevelInitialiserTakesTheVetoOnlyWithALexicon) {
  const LayoutDetector detector(shippedModels(), AggressivenessLevel::cautious());
  const auto lexicon = std::make_shared<EmptyLexicon>();
  const SelectionCorrector with(detector, trio(), AggressivenessLevel::cautious(), nullptr, lexicon);
  const SelectionCorrector without(detector, trio(), AggressivenessLevel::cautious(), nullptr);
  EXPECT_EQ(with.lexiconVeto(), LexiconVeto::targetIsNotAWord);
  EXPECT_EQ(without.lexiconVeto(), LexiconVeto::off);
  EXPECT_EQ(with.contextMargin(), 0.3);
  EXPECT_EQ(with.detector().margin, 2.0);
  // Layouts in preference order, whatever order they came in.
  const SelectionCorrector reversed(detector, {russian(), ukrainian(), us()}, AggressivenessLevel::cautious(), nullptr);
  std::vector<std::string> ids;
  for (const LayoutTable& t : reversed.layouts()) ids.push_back(t.sourceID());
  EXPECT_EQ(ids, (std::vector<std::string>{"com.apple.keylayout.US", "com.apple.keylayout.RussianWin",
                                           "com.apple.keylayout.Ukrainian-PC"}));
  EXPECT_TRUE(reversed.wordCharacters().contains(";"));
}

TEST(SelectionCorrector, RunsSharingASpanRetypeEachCharacterOnce) {
  // Two words of one span typed on two layouts are two runs; both would retype the "?"
  // between them. One edit replaces it.
  for (bool forced : {false, true}) {
    const SelectionCorrector c = corrector();
    const SelectionCorrection result = forced ? c.force("руддщ?ашдуы", ukrainian(), "")
                                              : c.correct("руддщ?ашдуы", ukrainian(), "");
    EXPECT_EQ(result.corrected, "hello&files") << describe(result);
    EXPECT_EQ(result.edits.size(), 3u) << describe(result);
    expectConsistent(result);
  }
}

TEST(SelectionCorrector, ForcingConvertsTheWholeTextToOneLayout) {
  struct Row {
    const char* text;
    const char* active;
    const char* corrected;
    std::optional<LanguageTag> pooled;
  };
  const Row rows[] = {
      // A right word between wrong ones goes with them.
      {"ghbdsn the ghbdsn", "com.apple.keylayout.US", "привіт еру привіт", LanguageTag::uk},
      // A word mixing the characters of two layouts is read on the layout that gave most.
      {"ghbвіт", "com.apple.keylayout.US", "привіт", LanguageTag::uk},
      {"руддщ цщкдв", "com.apple.keylayout.Ukrainian-PC", "hello world", std::nullopt},
      // Guarded spans stay.
      {"ghbdsn 2024 https://example.org", "com.apple.keylayout.US", "привіт 2024 https://example.org", LanguageTag::uk},
      // Nothing that any layout would change.
      {"2024 12", "com.apple.keylayout.US", "2024 12", std::nullopt},
  };
  const SelectionCorrector c = corrector();
  for (const Row& row : rows) {
    const SelectionCorrection result = c.force(row.text, layout(row.active), "");
    EXPECT_EQ(result.corrected, row.corrected) << describe(result);
    EXPECT_EQ(result.pooledLanguage, row.pooled) << describe(result);
    EXPECT_TRUE(result.abandoned.empty());
    expectConsistent(result);
  }
  // Forcing records no token-guard skips.
  EXPECT_TRUE(c.force("NASA ghbdsn", us(), "").skipped.empty());
}

TEST(SelectionCorrector, ForcingStillHonoursHardSkips) {
  const auto index = std::make_shared<ExceptionIndex>();
  const ExceptionRow rows[] = {ExceptionRow::hardSkip(*ExceptionKey::fromText("ghbdsn", us()), "", "ghbdsn", 0)};
  index->add(rows);
  const SelectionCorrection result = corrector(index).force("ghbdsn ;jdnbq", us(), "any");
  EXPECT_EQ(result.corrected, "ghbdsn жовтий") << describe(result);
  EXPECT_EQ(reasons(result), std::vector<GuardReason>{GuardReason::userException});
}

TEST(SelectionCorrector, TheLadderShowsEveryCandidateOfEveryWord) {
  const SelectionCorrector c = corrector();
  EXPECT_TRUE(c.ladder("", us()).empty());

  const auto ladder = c.ladder("Ghbdsn, zr ghbвіт", us());
  ASSERT_EQ(ladder.size(), 3u);
  // The word with its comma (the comma key types a letter) and without it; the first that
  // beats the typed text by the context margin is chosen.
  EXPECT_EQ(ladder[0].word, "Ghbdsn,");
  ASSERT_EQ(ladder[0].steps.size(), 2u);
  EXPECT_EQ(ladder[0].steps[0].text, "Ghbdsn,");
  EXPECT_EQ(ladder[0].steps[0].best, "Привітб");
  EXPECT_TRUE(ladder[0].steps[0].chosen);
  EXPECT_EQ(ladder[0].steps[1].text, "Ghbdsn");
  EXPECT_EQ(ladder[0].steps[1].best, "Привіт");
  EXPECT_GT(ladder[0].steps[1].delta, c.contextMargin());
  EXPECT_FALSE(ladder[0].steps[1].chosen);
  EXPECT_EQ(ladder[1].word, "zr");
  EXPECT_EQ(ladder[1].steps.at(0).best, "як");
  // No single layout types a mixed word.
  EXPECT_EQ(ladder[2].word, "ghbвіт");
  EXPECT_EQ(ladder[2].steps, (std::vector<SelectionCorrector::LadderStep>{{"ghbвіт", std::nullopt, 0, false}}));

  // A word typed right: its best reading is itself, no better than the margin, so none is chosen.
  const auto right = c.ladder("hello", us());
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].steps.at(0).best, "hello");
  EXPECT_EQ(right[0].steps.at(0).delta, 0);
  EXPECT_FALSE(right[0].steps.at(0).chosen);
}

TEST(SelectionCorrector, LongRunsOfWordCharactersCostNoMoreThanShortOnes) {
  // Every character here types a letter in another layout, so each is a word character that
  // a shorter candidate could drop: at most maximumTrimmedCharacters are dropped from either
  // end, in every mode.
  const SelectionCorrector c = corrector();
  const std::size_t candidates = 2 * (SelectionCorrector::maximumTrimmedCharacters + 1);
  for (const std::string unit : {"[", ".,", "[];'"}) {
    std::string text;
    while (text.size() < 16'384) text += unit;
    const auto ladder = c.ladder(text, us());
    ASSERT_EQ(ladder.size(), 1u) << unit;
    ASSERT_EQ(ladder[0].steps.size(), candidates) << unit;
    EXPECT_EQ(ladder[0].steps.back().text.size(), text.size() - 2 * SelectionCorrector::maximumTrimmedCharacters)
        << unit;
    expectConsistent(c.correct(text, us(), ""));
    const SelectionCorrection forced = c.force(text, us(), "");
    expectConsistent(forced);
    EXPECT_LE(forced.edits.size(), 1u + text.size() / unit.size()) << unit;
  }
  // The trimmed candidates of a short word are all there.
  const auto dots = c.ladder("ghbdsn...", us());
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].steps.size(), 4u);
}

TEST(SelectionCorrector, ManyWordsInOneSpanAreRetypedInOnePass) {
  // Thousands of words and punctuation marks in one span and one run: every mark is retyped
  // once, the edits stay in order and apart.
  const SelectionCorrector c = corrector();
  std::string text;
  while (text.size() < 16'384) text += "ghbdsn?";
  const SelectionCorrection forced = c.force(text, us(), "");
  expectConsistent(forced);
  EXPECT_EQ(forced.edits.size(), 2 * (text.size() / 7));
  EXPECT_EQ(forced.corrected.substr(0, 26), "привіт,привіт,");
}

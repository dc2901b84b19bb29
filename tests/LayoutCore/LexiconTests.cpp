/*
 * Checks how word knowledge holds back layout corrections, using small fixed word lists as the
 * dictionary. The oracle answers known, unknown or no opinion for a word in a language, and the
 * later tests build on that third answer: a veto needs a definite "unknown" or "known", never a
 * mere lack of data. The veto is tried first on plain words and languages, then on whole
 * corrections, where the languages follow from the layout identifiers. The last test picks the one
 * Cyrillic language that a correction's keys spell a word in.
 */
#include <gtest/gtest.h>

#include "LayoutCore/GuardList.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/StreamCorrector.h"

using namespace morvelt::layout;

namespace {

// Built on the first call and alive until the program ends, so the tables below may hold
// references to it. "vbh" is listed as English although it is just the US keys of "мир": it gives
// the tests a three-letter typed word that is known and whose correction is known as well.
const FakeLexicon& fake() {
  static const FakeLexicon lexicon({
      {LanguageTag::uk, {"Привіт", "пʼять", "кіт"}},
      {LanguageTag::ru, {"кот", "мир"}},
      {LanguageTag::en, {"hello", "world", "vbh"}},
  });
  return lexicon;
}

// An optional that holds false still tests as true, so presence is asked first and the answer only
// after it.
std::string show(std::optional<bool> opinion) { return opinion ? (*opinion ? "known" : "unknown") : "none"; }

}  // namespace

TEST(LexiconOracle, OpinionOnlyWhereLanguageAndScriptFit) {
  const FakeLexicon ukOnly({{LanguageTag::uk, {"привіт"}}});
  const struct {
    // One row binds this reference to a temporary EmptyLexicon. Brace initialization of an
    // aggregate keeps that temporary alive as long as the rows; giving the struct a constructor
    // would end this.
    const LexiconOracle& lexicon;
    const char* word;
    LanguageTag language;
    // False is expected only where the language is available and the script fits it: "helo" in
    // English is unknown, while "кот" has no opinion when the lexicon carries Ukrainian alone.
    std::optional<bool> expected;
  } rows[] = {
      {fake(), "привіт", LanguageTag::uk, true},  // an entry written with a capital
      {fake(), "ПРИВІТ", LanguageTag::uk, true},
      {fake(), "п'ять", LanguageTag::uk, true},  // apostrophes unified on both sides
      {fake(), "п’ять", LanguageTag::uk, true},
      {fake(), "привіт", LanguageTag::ru, false},  // Cyrillic fits ru; not a Russian word
      {fake(), "привіт", LanguageTag::en, std::nullopt},
      {fake(), "hello", LanguageTag::uk, std::nullopt},
      {fake(), "Hello", LanguageTag::en, true},
      {fake(), "helo", LanguageTag::en, false},
      {fake(), "приvіт", LanguageTag::uk, std::nullopt},  // mixed scripts fit no language
      {fake(), "", LanguageTag::en, std::nullopt},
      {fake(), "123", LanguageTag::en, std::nullopt},
      {ukOnly, "кот", LanguageTag::ru, std::nullopt},  // ru not available
      {EmptyLexicon(), "hello", LanguageTag::en, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.lexicon.opinion(row.word, row.language), row.expected)
        << row.word << " in " << rawValue(row.language) << ": " << show(row.lexicon.opinion(row.word, row.language));
  }
  EXPECT_EQ(fake().availableLanguages(), (std::set<LanguageTag>{LanguageTag::uk, LanguageTag::ru, LanguageTag::en}));
  EXPECT_TRUE(EmptyLexicon().availableLanguages().empty());
  // isKnownWord has only two answers, so no opinion comes out as false here. Code that must tell
  // "not a word" from "cannot say" has to ask opinion.
  EXPECT_FALSE(EmptyLexicon().isKnownWord("hello", LanguageTag::en));
}

TEST(LexiconVeto, RefusesCorrectionsOfRealWords) {
  using T = GuardList::LexiconTarget;
  // The lists cover the three outcomes for targets: "ьшк" is unknown in both languages, "мир" is
  // unknown in Ukrainian but known in Russian, and Latin "world" gets no opinion as Ukrainian. One
  // known target is enough to lift the veto: "hello" is vetoed with the first list and passes with
  // the second.
  const std::vector<T> ukThenRu{{"ьшк", LanguageTag::uk}, {"ьшк", LanguageTag::ru}};
  const std::vector<T> ruKnown{{"мир", LanguageTag::uk}, {"мир", LanguageTag::ru}};
  const std::vector<T> noOpinion{{"world", LanguageTag::uk}};
  const std::vector<T> none;
  const auto O = LexiconVeto::observedIsAWord;
  const auto N = LexiconVeto::targetIsNotAWord;
  const struct {
    const char* what;
    // In observed mode a known typed word is enough for a veto; in target mode the targets must be
    // unknown as well. Short words are stricter in both modes: "pls" is no known word, yet turning
    // it into "ьшк" is vetoed, while the four-letter "helo" passes with the same targets. Without
    // an observed language neither rule applies.
    LexiconVeto mode;
    const char* observed;
    std::optional<LanguageTag> observedLanguage;
    const std::vector<T>& targets;
    bool vetoed;
  } rows[] = {
      {"off never vetoes", LexiconVeto::off, "hello", LanguageTag::en, ukThenRu, false},
      {"observed is a word", O, "hello", LanguageTag::en, ruKnown, true},
      {"observed is no word", O, "ghbdsn", LanguageTag::en, ukThenRu, false},
      {"no observed language", O, "hello", std::nullopt, ukThenRu, false},
      {"no opinion of the observed text", O, "hello", LanguageTag::uk, ukThenRu, false},
      {"targets are no words", N, "hello", LanguageTag::en, ukThenRu, true},
      {"a target is a Russian word", N, "hello", LanguageTag::en, ruKnown, false},
      {"targets without opinion", N, "hello", LanguageTag::en, noOpinion, false},
      {"no targets", N, "hello", LanguageTag::en, none, false},
      {"observed no word", N, "helo", LanguageTag::en, ukThenRu, false},
      // A short word, or a word changed between Ukrainian and Russian, becomes only a known word.
      {"a short word becomes no word", N, "pls", LanguageTag::en, ukThenRu, true},
      {"a short word becomes no word, observed mode", O, "pls", LanguageTag::en, ukThenRu, true},
      {"a short word becomes a word", N, "vbh", LanguageTag::en, ruKnown, false},
      {"a short word, no opinion of the target", N, "pls", LanguageTag::en, noOpinion, false},
      {"a short word, veto off", LexiconVeto::off, "pls", LanguageTag::en, ukThenRu, false},
      {"Russian to Ukrainian, no word", N, "кэшер", LanguageTag::ru, ukThenRu, true},
      {"Russian to a known word", N, "ьшк", LanguageTag::uk, ruKnown, false},
      {"no observed language for a short word", N, "pls", std::nullopt, ukThenRu, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GuardList::lexiconVeto(row.mode, row.observed, row.observedLanguage, row.targets, fake()), row.vetoed)
        << row.what;
  }
  // With an empty lexicon there is no opinion on "hello" either, so the mode that vetoes it above
  // lets it through.
  EXPECT_FALSE(GuardList::lexiconVeto(O, "hello", LanguageTag::en, ukThenRu, EmptyLexicon()));
}

TEST(LexiconVeto, LiveCorrections) {
  const std::string us = "com.apple.keylayout.US";
  const auto correction = [](const char* replacement, const char* original, const char* target) {
    Correction c;
    c.replacement = replacement;
    c.original = original;
    c.targetSourceID = target;
    c.selectLength = 6;
    return c;
  };
  const auto O = LexiconVeto::observedIsAWord;
  const auto N = LexiconVeto::targetIsNotAWord;
  // The replacement ends in the boundary character, which is dropped before the lookup: "кіт." is
  // looked up as "кіт", a word, so "world" may be changed. Both Cyrillic languages count for a
  // Cyrillic target, so "мир" passes on a Ukrainian layout and "кіт" on a Russian one. A target
  // layout without a language blocks the target check only; observed mode still vetoes "hello". A
  // typed layout without a language leaves observed mode nothing to look up.
  const struct {
    const char* what;
    LexiconVeto mode;
    Correction correction;
    std::string typedSourceID;
    bool vetoed;
  } rows[] = {
      {"a real English word", N, correction("руддщ ", "hello", "com.apple.keylayout.Ukrainian-PC"), us, true},
      {"a short word that becomes no word", N, correction("зды ", "pls", "com.apple.keylayout.RussianWin"), us, true},
      {"off", LexiconVeto::off, correction("руддщ ", "hello", "com.apple.keylayout.Ukrainian-PC"), us, false},
      {"no English word typed", N, correction("привіт ", "ghbdsn", "com.apple.keylayout.Ukrainian-PC"), us, false},
      {"corrected text is a Russian word", N, correction("мир ", "vbh", "com.apple.keylayout.Ukrainian-PC"), us, false},
      {"boundary character left out", N, correction("кіт.", "world", "com.apple.keylayout.Ukrainian-PC"), us, false},
      {"Russian target falls back on Ukrainian", N, correction("кіт ", "world", "com.apple.keylayout.RussianWin"), us,
       false},
      {"English target", N, correction("world ", "цщкдв", "com.apple.keylayout.US"), "com.apple.keylayout.Ukrainian-PC",
       false},
      {"target without language", N, correction("x ", "hello", "com.apple.keylayout.Byelorussian"), us, false},
      {"target without language, observed mode", O, correction("x ", "hello", "com.apple.keylayout.Byelorussian"), us,
       true},
      {"typed layout without language", O, correction("руддщ ", "hello", "com.apple.keylayout.Ukrainian-PC"), "xkb:de",
       false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GuardList::lexiconVeto(row.mode, row.correction, row.typedSourceID, fake()), row.vetoed) << row.what;
  }
}

TEST(LexiconLanguage, AWordKnownInOneCyrillicLanguageAndItsKeysNoWordInTheOther) {
  // "Следующие" reads the same on both Cyrillic layouts and is Russian only; "атрибуты" reads
  // "атрибуті" on the Ukrainian layout, a word there too.
  const FakeLexicon lexicon({
      {LanguageTag::uk, {"атрибуті", "привіт"}},
      {LanguageTag::ru, {"следующие", "атрибуты"}},
      {LanguageTag::en, {"hello"}},
  });
  // Both Cyrillic layouts have to be in the list, since the typed keys are read again on the one
  // the correction did not choose. "fnhb,ens" gives "атрибуты" on the Russian layout and
  // "атрибуті" on the Ukrainian one.
  const std::vector<LayoutTable> layouts{morvelt::layout::testing::us(), morvelt::layout::testing::ukrainian(),
                                         morvelt::layout::testing::russian()};
  const auto correction = [](const char* replacement, const char* original, const LayoutTable& target) {
    Correction c;
    c.replacement = replacement;
    c.original = original;
    c.targetSourceID = std::string(target.sourceID());
    return c;
  };
  using morvelt::layout::testing::russian;
  using morvelt::layout::testing::ukrainian;
  using morvelt::layout::testing::us;
  const struct {
    const char* what;
    Correction correction;
    // A language is expected only when exactly one reading is known. Two known readings
    // ("атрибуты"), none ("атрибутов") and an English target all give nothing, so the caller
    // cannot tell these cases apart by the result.
    std::optional<LanguageTag> language;
  } rows[] = {
      {"Russian only", correction("Следующие ", "Cktle.obt", russian()), LanguageTag::ru},
      {"Ukrainian only", correction("привіт ", "ghbdsn", ukrainian()), LanguageTag::uk},
      {"a word in both", correction("атрибуты ", "fnhb,ens", russian()), std::nullopt},
      {"unknown where it went", correction("атрибутов ", "fnhb,ejd", russian()), std::nullopt},
      {"English is neither", correction("hello ", "руддщ", us()), std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GuardList::lexiconLanguage(row.correction, us(), layouts, lexicon), row.language) << row.what;
  }
}

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LayoutCore/GuardList.h"
#include "LayoutCore/StreamCorrector.h"
#include "SpellLexicon/SystemSpellLexicon.h"

using namespace morvelt;
using layout::LanguageTag;
using spell::SystemSpellLexicon;

namespace {

// Debian's hunspell-uk, hunspell-ru and hunspell-en-us (loaded once for all tests).
const SystemSpellLexicon& system() {
  static const SystemSpellLexicon lexicon;
  return lexicon;
}

}  // namespace

TEST(SystemSpellLexicon, JudgesWordsWithTheSystemDictionaries) {
  ASSERT_EQ(system().availableLanguages(), (std::set<LanguageTag>{LanguageTag::uk, LanguageTag::ru, LanguageTag::en}));
  const struct {
    const char* word;
    LanguageTag language;
    bool known;
  } rows[] = {
      {"привіт", LanguageTag::uk, true},
      {"Привіт", LanguageTag::uk, true},
      {"ПРИВІТ", LanguageTag::uk, true},
      {"привіт", LanguageTag::ru, false},
      {"привет", LanguageTag::ru, true},
      {"привыт", LanguageTag::ru, false},
      {"ёлка", LanguageTag::ru, true},
      {"пʼять", LanguageTag::uk, true},  // U+02BC, as the engine writes it
      {"п’ять", LanguageTag::uk, true},  // U+2019
      {"п'ять", LanguageTag::uk, true},
      {"don\u02BCt", LanguageTag::en, true},
      {"hello", LanguageTag::en, true},
      {"hello,", LanguageTag::en, true},  // punctuation at the edges is not part of the word
      {"ghbdsn", LanguageTag::en, false},
      {"руддщ", LanguageTag::uk, false},
      {"hello world", LanguageTag::en, true},
      {"hello wrld", LanguageTag::en, false},
      {"", LanguageTag::en, false},
      {"...", LanguageTag::en, false},
      {"hello", LanguageTag::uk, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(system().isKnownWord(row.word, row.language), row.known) << row.word << " in " << rawValue(row.language);
  }
  EXPECT_EQ(system().opinion("hello", LanguageTag::uk), std::nullopt);
  EXPECT_EQ(system().opinion("руддщ", LanguageTag::uk), false);
  EXPECT_EQ(SystemSpellLexicon::warm(), system().availableLanguages());
}

TEST(SystemSpellLexicon, DictionariesInOtherEncodingsAndRegionalNames) {
  // A Russian dictionary in KOI8-R, and English only under a region this lexicon does not take.
  const SystemSpellLexicon lexicon({std::filesystem::path(MORVELT_TEST_FIXTURES) / "spell"});
  EXPECT_EQ(lexicon.availableLanguages(), (std::set<LanguageTag>{LanguageTag::ru}));
  EXPECT_TRUE(lexicon.isKnownWord("привет", LanguageTag::ru));
  EXPECT_TRUE(lexicon.isKnownWord("Ёлка", LanguageTag::ru));
  EXPECT_FALSE(lexicon.isKnownWord("привіт", LanguageTag::ru));  // і has no KOI8-R code
  EXPECT_EQ(lexicon.opinion("hello", LanguageTag::en), std::nullopt);
  EXPECT_TRUE(SystemSpellLexicon({"/nonexistent"}).availableLanguages().empty());
}

TEST(SystemSpellLexicon, AnswersFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        wrong[t] += system().isKnownWord("привіт", LanguageTag::uk) ? 0 : 1;
        wrong[t] += system().isKnownWord("ghbdsn", LanguageTag::en) ? 1 : 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(LexiconVeto, RealWordsAreNotCorrected) {
  const auto live = [](const char* replacement, const char* original, const char* target) {
    layout::Correction c;
    c.replacement = replacement;
    c.original = original;
    c.targetSourceID = target;
    return c;
  };
  const auto N = layout::LexiconVeto::targetIsNotAWord;
  const std::string us = "com.apple.keylayout.US";
  // "hello" typed on US reads "руддщ" on Ukrainian-PC, a word in neither Ukrainian nor Russian.
  EXPECT_TRUE(
      layout::GuardList::lexiconVeto(N, live("руддщ ", "hello", "com.apple.keylayout.Ukrainian-PC"), us, system()));
  // "ghbdsn" is no English word: its correction goes ahead.
  EXPECT_FALSE(
      layout::GuardList::lexiconVeto(N, live("привіт ", "ghbdsn", "com.apple.keylayout.Ukrainian-PC"), us, system()));
  // "bob" reads "ищи" on Ukrainian-PC: no Ukrainian word, but a Russian one.
  EXPECT_FALSE(
      layout::GuardList::lexiconVeto(N, live("ищи ", "bob", "com.apple.keylayout.Ukrainian-PC"), us, system()));
  // Under observedIsAWord the typed word alone decides: "ye" is English.
  EXPECT_TRUE(layout::GuardList::lexiconVeto(layout::LexiconVeto::observedIsAWord,
                                             live("нг ", "ye", "com.apple.keylayout.RussianWin"), us, system()));
  // "руддщ" typed on Ukrainian-PC, meant as "hello": the typed text is no Ukrainian word.
  EXPECT_FALSE(layout::GuardList::lexiconVeto(N, live("hello ", "руддщ", "com.apple.keylayout.US"),
                                              "com.apple.keylayout.Ukrainian-PC", system()));
}

// Ukrainian and Russian sentences in one text, both ways round, typed on the US layout and
// corrected live (the stream corrector, word by word at each blank) and on the selection: a
// sentence's end (a full stop, question or exclamation mark, then a capital) lets the next one
// choose its language afresh; words typed on punctuation keys at a sentence's edge; and the
// lexicon's word on a reading against the sentence's language.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/SelectionCorrector.h"
#include "LayoutCore/Sentences.h"
#include "LayoutCore/StreamCorrector.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// As the console modes build it: the production policy, minimum length 2, no lexicon.
SelectionCorrector selection() {
  const LayoutDetector detector(shippedModels(), CorrectionPolicy::production.margin, GuardList{2, {}});
  return SelectionCorrector(detector, trio(), CorrectionPolicy::production.contextMargin, nullptr, LexiconVeto::off,
                            nullptr);
}

std::string live(std::string_view typed) {
  StreamCorrector corrector = shippedLiveCorrector();
  std::string field = typeLive(corrector, typed, us());
  field.pop_back();  // the closing blank
  return field;
}

}  // namespace

TEST(Sentences, EndsAndCapitalsAreReadAsTheTextStands) {
  struct Row {
    const char* text;
    bool ends;
    bool capital;
  };
  const Row rows[] = {
      {"дома.", true, false},         {"справи?", true, false},   {"Так!", true, true},      {"мир\".", true, false},
      {"(див. нижче)", false, false}, {"кінець.» ", true, false}, {"справи,", false, false}, {"ljvf/", false, false},
      {"«Війна", false, true},        {"2019-м", false, false},   {"…", true, false},        {"", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Sentences::ends(row.text), row.ends) << row.text;
    EXPECT_EQ(Sentences::beginsWithCapital(row.text), row.capital) << row.text;
  }
}

TEST(Sentences, EachSentenceChoosesItsLanguageLiveAndOnTheSelection) {
  struct Row {
    const char* typed;
    const char* meant;
  };
  const Row rows[] = {
      // A Russian sentence after a Ukrainian one, and the other way round.
      {"Ghbdsn? zr cghfdb& Dxthf vs ,skb ljvf/", "Привіт, як справи? Вчера мы были дома."},
      {"Z dljvf/ Vs ,skb nfv dxthf/", "Я вдома. Мы были там вчера."},
      {"Dxthf vs ,skb ljvf/ Ghbdsn? zr cghfdb&", "Вчера мы были дома. Привіт, як справи?"},
      // The Ukrainian sentence's memory does not turn a Russian word that reads best as typed ("ты",
      // 1.0 ahead of "ті") after the one word that reads alike in both, and the rest follows it.
      {"Z nt,t xtrfkf/ F ns ult ,sk&", "Я тебе чекала. А ты где был?"},
      {"Z nt,t xtrfkf/ F nb lt ,ed&", "Я тебе чекала. А ти де був?"},
      // Readings closer than that still follow the memory of the sentence before.
      {"Z dljvf/ E htpekmnfns pfvsyb/", "Я вдома. У результаті заміни."},
      {"Z ljvf/ E htpekmnfnf ytn/", "Я дома. У результата нет."},
      // With an English sentence between them, typed right.
      {"Z dljvf/ It is here. Vs ,skb nfv dxthf/", "Я вдома. It is here. Мы были там вчера."},
      // Russian words after a short run that reads alike in both (see the test of the votes below).
      {"ujle z b ns xbnfkb @Djqye b vbh@ c ybv/", "году я и ты читали \"Войну и мир\" с ним."},
      // Words typed on punctuation keys at a sentence's start and before a comma.
      {"}] ,fnmrb/", "Її батьки."},
      {"Ghbdsn/ }] ,fnmrb dljvf/", "Привіт. Її батьки вдома."},
      {"Wt '? z pyf./", "Це є, я знаю."},
      {"Nfr? '? s dct/", "Так, є, і все."},
  };
  const SelectionCorrector corrector = selection();
  for (const Row& row : rows) {
    EXPECT_EQ(live(row.typed), row.meant) << "live: " << row.typed;
    EXPECT_EQ(corrector.correct(row.typed, us(), "").corrected, row.meant) << "selection: " << row.typed;
  }
  // Live, a one-letter word before a number goes with the words after it.
  EXPECT_EQ(live("D 2019-v ujle z b ns xbnfkb @Djqye b vbh@ c ybv/"),
            "В 2019-м году я и ты читали \"Войну и мир\" с ним.");
}

TEST(Sentences, ASentencesOwnWordsSpeakFirstForItsLanguage) {
  StreamCorrector c = shippedLiveCorrector();
  // Russian words, then a sentence's end.
  typeLive(c, "Dxthf vs ,skb ljvf/", us());
  for (int i = 0; i < 3; ++i) c.heardLanguage(LanguageTag::ru);
  ASSERT_EQ(c.recentLanguage(), LanguageTag::ru);
  ASSERT_TRUE(c.sentenceEnded());
  // A word with a capital begins a new sentence ("Так" reads alike in both): the Russian memory
  // no longer speaks for what follows.
  typeLive(c, "Nfr", us());
  EXPECT_LE(c.sentenceVotes(), 1u);
  EXPECT_EQ(c.recentLanguage(), std::nullopt);
  // Its own words placed in Ukrainian outweigh the Russian ones before it.
  c.heardLanguage(LanguageTag::uk);
  c.heardLanguage(LanguageTag::uk);
  EXPECT_EQ(c.recentLanguage(), LanguageTag::uk);
  EXPECT_EQ(c.sentenceLanguage(), LanguageTag::uk);
  // A new sentence whose own word agrees with the words before it has their memory at once.
  StreamCorrector f = shippedLiveCorrector();
  typeLive(f, "Ghbdsn? zr cghfdb&", us());
  for (int i = 0; i < 3; ++i) f.heardLanguage(LanguageTag::uk);
  typeLive(f, "Nfr", us());
  f.heardLanguage(LanguageTag::uk);
  EXPECT_EQ(f.recentLanguage(), LanguageTag::uk);

  // Without a sentence's end the memory goes on as before: a word in the other language alone
  // does not turn it.
  StreamCorrector d = shippedLiveCorrector();
  for (int i = 0; i < 3; ++i) d.heardLanguage(LanguageTag::ru);
  typeLive(d, "ljvf", us());
  d.heardLanguage(LanguageTag::uk);
  EXPECT_EQ(d.recentLanguage(), LanguageTag::ru);
  // A sentence's end without a capital after it is no new sentence ("т. е. это").
  StreamCorrector e = shippedLiveCorrector();
  for (int i = 0; i < 3; ++i) e.heardLanguage(LanguageTag::ru);
  typeLive(e, "ljvf/ b", us());
  EXPECT_EQ(e.recentLanguage(), LanguageTag::ru);
}

TEST(Sentences, TheLexiconPrefersTheSameKeysInTheSentencesLanguage) {
  // After "Вчера", which the lexicon places in Russian, the corrector tells the application the
  // sentence's language and the same keys in the other of Ukrainian and Russian.
  StreamCorrector c = shippedLiveCorrector();
  std::vector<Correction> made;
  typeLive(c, "Dxthf", us(), &made);
  c.heardLanguage(LanguageTag::ru);
  typeLive(c, ",skb", us(), &made);
  ASSERT_EQ(made.size(), 2u);
  const Correction& word = made.back();
  ASSERT_TRUE(word.otherLanguage.has_value()) << word.replacement;
  EXPECT_EQ(word.sentenceLanguage, LanguageTag::ru);

  const FakeLexicon lexicon({{LanguageTag::uk, {"біли", "були"}}, {LanguageTag::ru, {"были", "вчера"}}});
  // A Ukrainian reading that is no Russian word gives way to the Russian word of the same keys.
  Correction ukrainian = word.targetSourceID == InputSourceID::ukrainianModern ? word : *word.inOtherLanguage();
  ukrainian.otherLanguage = Correction::Alternative{"были ", std::string(InputSourceID::russianPC), "были"};
  ukrainian.sentenceLanguage = LanguageTag::ru;
  ASSERT_EQ(ukrainian.replacement, "біли ");
  const auto known = GuardList::knownReading(ukrainian, lexicon);
  ASSERT_TRUE(known.has_value());
  EXPECT_EQ(known->replacement, "были ");
  EXPECT_EQ(known->targetSourceID, InputSourceID::russianPC);
  EXPECT_EQ(known->selectLength, ukrainian.selectLength);
  // In a Ukrainian sentence, or where the lexicon does not know the Russian word, it stays.
  Correction inUkrainian = ukrainian;
  inUkrainian.sentenceLanguage = LanguageTag::uk;
  EXPECT_FALSE(GuardList::knownReading(inUkrainian, lexicon).has_value());
  const FakeLexicon knowsLess({{LanguageTag::uk, {"біли"}}, {LanguageTag::ru, {"вчера"}}});
  EXPECT_FALSE(GuardList::knownReading(ukrainian, knowsLess).has_value());
}

TEST(Sentences, AWordKnownNowhereGivesWayToTheSameKeysInTheOtherCyrillicLanguage) {
  // "обрізано" alone scores a little better on the Russian layout, where it reads "обрызано", a
  // word of no language; a sentence whose words read alike in both tells nothing of its language.
  StreamCorrector c = shippedLiveCorrector();
  std::vector<Correction> made;
  typeLive(c, "Afqk ,elt j,hspfyj", us(), &made);
  ASSERT_FALSE(made.empty());
  const Correction& word = made.back();
  const FakeLexicon lexicon({{LanguageTag::uk, {"файл", "буде", "обрізано"}}, {LanguageTag::ru, {"файл", "буде"}}});
  if (word.replacement == "обрізано ") {
    EXPECT_FALSE(GuardList::knownReading(word, lexicon).has_value());
    return;
  }
  ASSERT_EQ(word.replacement, "обрызано ");
  const auto known = GuardList::knownReading(word, lexicon);
  ASSERT_TRUE(known.has_value());
  EXPECT_EQ(known->replacement, "обрізано ");
  EXPECT_EQ(known->targetSourceID, InputSourceID::ukrainianModern);
  // A word the lexicon knows somewhere stays as chosen.
  const FakeLexicon knowsIt({{LanguageTag::uk, {"обрізано"}}, {LanguageTag::ru, {"обрызано"}}});
  EXPECT_FALSE(GuardList::knownReading(word, knowsIt).has_value());
}

TEST(Sentences, TheSelectionPoolsEachSentenceOnItsOwn) {
  // A Ukrainian sentence and a Russian one, each pooled to its own language: the Ukrainian one
  // holds more of the text and names the result's language.
  const SelectionCorrection result = selection().correct("Ghbdsn? zr cghfdb& Nb lfdyj gjdthyedcz& Dxthf vs ,skb ljvf/",
                                                         us(), "");
  EXPECT_EQ(result.corrected, "Привіт, як справи? Ти давно повернувся? Вчера мы были дома.");
  EXPECT_EQ(result.pooledLanguage, LanguageTag::uk);
  // Without a capital after the stop it is one sentence, pooled to one language as before.
  const SelectionCorrection one = selection().correct("Ljhjuf vfvj z ghjnz;jv nb;yz\nghbdtn", us(), "");
  EXPECT_EQ(one.edits.back().replacement, "привет");
  EXPECT_EQ(one.edits.back().targetSourceID, InputSourceID::ukrainianModern);
}

TEST(Sentences, AWordThatReadsAlikeVotesOnlyWhereTheModelsTellItsLanguagesApart) {
  // "году" reads the same in Ukrainian and Russian, and the models score it there less than
  // `alikeVoteGap` apart: which of them scores it a hair better says nothing of the language. Were it
  // to vote, it and the "я" after it would make the memory Ukrainian and turn the Russian "ты" of
  // "году я и ты читали" into "ті". "Це" reads alike too, but the models tell it apart: it votes.
  struct Row {
    const char* typed;
    const char* field;
    std::vector<LanguageTag> votes;
  };
  const Row rows[] = {
      {"ujle", "году ", {}},
      {"ujle z", "году я ", {LanguageTag::uk}},
      {"Wt", "Це ", {LanguageTag::uk}},
  };
  for (const Row& row : rows) {
    StreamCorrector c = shippedLiveCorrector();
    EXPECT_EQ(typeLive(c, row.typed, us()), row.field) << row.typed;
    EXPECT_EQ(std::vector<LanguageTag>(c.history().begin(), c.history().end()), row.votes) << row.typed;
  }
  EXPECT_EQ(live("ujle z b ns xbnfkb"), "году я и ты читали");
}

TEST(Sentences, AWordThatReadsOnlyInTheOtherLanguageFarAheadIsCorrectedWhateverTheMemorySays) {
  // "Для того," reads alike in Ukrainian and Russian, and the models score both words a little
  // better in Ukrainian: the memory says Ukrainian at the start of a Russian sentence. "чтобы" reads
  // only in Russian, far ahead of its Ukrainian reading "чтобі": it is corrected to it. Held back by
  // such a memory, the words of a Russian text that read only in Russian would stay as typed
  // ("xnj,s"), and Russian typed on the Ukrainian layout, whose words mostly read as Ukrainian, would
  // keep its "і" for "ы".
  StreamCorrector c = shippedLiveCorrector();
  EXPECT_EQ(typeLive(c, "Lkz njuj?", us()), "Для того, ");
  ASSERT_EQ(c.recentLanguage(), LanguageTag::uk);
  std::vector<Correction> made;
  typeLive(c, "xnj,s", us(), &made);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].replacement, "чтобы ");
  EXPECT_EQ(made[0].targetSourceID, InputSourceID::russianPC);
}

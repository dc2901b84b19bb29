// Live correction of words that are no correction alone, typed with the shipped language models:
// a short word after words corrected to a layout goes with them, a word left as typed goes with
// the word corrected right after it (a replacement over both), and the lexicon's word settles a
// reading the words before chose over a better one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutCore/CorrectionJournal.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/StreamCorrector.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// The keys of `meant`, each word typed on its own language's layout, read on the US layout.
std::string onUS(std::string_view meant, const LayoutTable& home) {
  std::string out;
  for (std::string_view c : morvelt::unicode::graphemes(meant)) {
    if (c == " ") {
      out += c;
      continue;
    }
    for (const KeyStroke key : keys(c, home)) out += us().character(key).value_or("");
  }
  return out;
}

}  // namespace

TEST(LiveWordRuns, ShortWordsBeforeAndAfterCorrectedWordsGoWithThem) {
  struct Row {
    const char* meant;
    const LayoutTable* home;
  };
  const Row rows[] = {
      {"я поїду до бабусі в село", &ukrainian()},      // one letter first and between
      {"мы встали и пошли", &russian()},               // one letter between corrected words
      {"у 2019-му році", &ukrainian()},                // a word and a number's ending before a word
      {"он сказал, что я прав", &russian()},           // after a comma key that types a letter
      {"ми бачили її вчора", &ukrainian()},            // a word typed on punctuation keys only
      {"і я з тобою", &ukrainian()},                   // three one-letter words before a word
      {"он ответил: \"Хорошо\", и ушёл", &russian()},  // a quoted word
      // words that read alike in Ukrainian and Russian keep a Russian run Russian
      {"Не все приложения поддерживают все схемы", &russian()},
  };
  for (const Row& row : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, onUS(row.meant, *row.home), us()), std::string(row.meant) + " ") << row.meant;
  }
}

TEST(LiveWordRuns, AWordTakenAlongIsReplacedWithTheWordAfterItAndUndoneWithIt) {
  StreamCorrector live = shippedLiveCorrector();
  std::vector<Correction> made;
  ASSERT_EQ(typeLive(live, "z gj]le", us(), &made), "я поїду ");
  ASSERT_EQ(made.size(), 1u);
  const Correction& both = made[0];
  EXPECT_EQ(both.original, "z gj]le");
  EXPECT_EQ(both.replacement, "я поїду ");
  EXPECT_EQ(both.selectLength, 8);
  ASSERT_TRUE(both.lead.has_value());
  EXPECT_EQ(both.lead->original, "z ");
  EXPECT_EQ(both.lead->replacement, "я ");
  EXPECT_TRUE(AggressivenessLevel::balanced().appliesAutomatically(both.margin));

  // The last word alone, for where the words before are not as the corrector took them.
  const auto alone = both.lastWord();
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->original, "gj]le");
  EXPECT_EQ(alone->replacement, "поїду ");
  EXPECT_EQ(alone->selectLength, 6);

  // Undo puts both words back; the rule it may offer names the word the correction was made for.
  const AppliedCorrection applied(both, InputSourceID::us, "", 1, trio(), 0);
  EXPECT_EQ(applied.original(), "z gj]le ");
  EXPECT_EQ(applied.corrected(), "я поїду ");
  const auto rules = CorrectionJournal::rules(applied);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].sample, "gj]le");
}

TEST(LiveWordRuns, WordsLeftAsTypedGoAlongOnlyOneBlankBeforeAndWithoutABreak) {
  struct Row {
    const char* typed;
    const char* field;
  };
  const Row rows[] = {
      {"z  gj]le", "z  поїду "},      // a second blank: no longer right before it
      {"a ghbdsn", "a привіт "},      // an English word stays English
      {"the ghbdsn", "the привіт "},  // a word that reads right as typed never waits
  };
  for (const Row& row : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, row.typed, us()), row.field) << row.typed;
  }
  // A click (the caret moved) between them.
  StreamCorrector live = shippedLiveCorrector();
  EXPECT_EQ(typeLive(live, "z", us()), "z ");
  live.endRun();
  EXPECT_EQ(typeLive(live, "gj]le", us()), "поїду ");
}

TEST(LiveWordRuns, AReadingTheLexiconKnowsNowhereGivesWayToTheBestOneItKnows) {
  StreamCorrector live = shippedLiveCorrector();
  std::vector<Correction> made;
  const std::string field = typeLive(live, "Dxthf vs ,skb ljvf/ Ghbdsn? zr cghfdb", us(), &made);
  const auto chosen = std::find_if(made.begin(), made.end(),
                                   [](const Correction& c) { return c.original == "Ghbdsn?"; });
  ASSERT_NE(chosen, made.end()) << field;
  const FakeLexicon lexicon({{LanguageTag::uk, {"привіт", "як", "справи"}},
                             {LanguageTag::ru, {"вчера", "мы", "были", "дома", "привет"}},
                             {LanguageTag::en, {"hello"}}});
  if (chosen->replacement == "Привіт, ") {
    // The words before did not sway it: nothing for the lexicon to settle.
    EXPECT_FALSE(chosen->alternative.has_value());
    return;
  }
  EXPECT_EQ(chosen->replacement, "Привыт, ");
  const auto known = GuardList::knownReading(*chosen, lexicon);
  ASSERT_TRUE(known.has_value());
  EXPECT_EQ(known->replacement, "Привіт, ");
  EXPECT_EQ(known->targetSourceID, InputSourceID::ukrainianModern);
  EXPECT_EQ(known->selectLength, chosen->selectLength);
  // A reading the lexicon knows stays as chosen.
  const FakeLexicon knowsIt({{LanguageTag::ru, {"привыт"}}, {LanguageTag::uk, {"привіт"}}});
  EXPECT_FALSE(GuardList::knownReading(*chosen, knowsIt).has_value());
}

#include <gtest/gtest.h>

#include <functional>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/StreamCorrector.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

constexpr KeyStroke kSpace{49, 0};
constexpr std::int64_t kT0 = 1'700'000'000'000;
const std::string kUkrainian(InputSourceID::ukrainianModern);
const std::string kRussian(InputSourceID::russianPC);

StreamCorrector corrector(const AggressivenessLevel& level = AggressivenessLevel::balanced(),
                          std::shared_ptr<ExceptionIndex> index = nullptr) {
  return StreamCorrector(LayoutDetector(tinyModels(), level), trio(), level, std::move(index));
}

// Types the text's keys in the layout (spaces on the space bar); returns the last result.
std::optional<Correction> type(StreamCorrector& c, std::string_view text, const LayoutTable& layout,
                               const StreamContext& context = {}) {
  std::optional<Correction> last;
  for (std::string_view ch : morvelt::unicode::graphemes(text)) {
    const KeyStroke key = ch == " " ? kSpace : keys(ch, layout).at(0);
    last = c.typed(key, layout, context);
  }
  return last;
}

}  // namespace

TEST(StreamCorrector, CorrectsAWrongLayoutWordAtTheSpace) {
  StreamCorrector c = corrector();
  EXPECT_EQ(type(c, "ghbdsn", us()), std::nullopt);
  EXPECT_EQ(c.bufferedCharacters(), 6);
  const auto correction = c.typed(kSpace, us(), {});
  ASSERT_TRUE(correction);
  EXPECT_EQ(correction->selectLength, 7);
  EXPECT_EQ(correction->replacement, "привіт ");
  EXPECT_EQ(correction->original, "ghbdsn");
  EXPECT_EQ(correction->targetSourceID, kUkrainian);
  EXPECT_GE(correction->margin, 1.5);
  EXPECT_EQ(c.bufferedCharacters(), 0);

  for (const char* english : {"hello ", "people ", "the world "}) {
    StreamCorrector fresh = corrector();
    EXPECT_EQ(type(fresh, english, us()), std::nullopt) << english;
  }
  StreamCorrector russian = corrector();
  const auto privet = type(russian, "ghbdtn ", us());
  ASSERT_TRUE(privet);
  EXPECT_EQ(privet->replacement, "привет ");
  EXPECT_EQ(privet->targetSourceID, kRussian);
}

TEST(StreamCorrector, WithoutTriggersNothingCommitsAndTheWordStaysBounded) {
  StreamCorrector c = corrector(AggressivenessLevel::manual());
  EXPECT_EQ(type(c, "ghbdsn ", us()), std::nullopt);
  EXPECT_EQ(c.observed(), "ghbdsn ");  // the space is collected like a letter
  // A whole session without a commit never holds more than one bounded word.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(type(c, "ghbdsn ", us()), std::nullopt);
  EXPECT_LE(c.keys().size(), StreamCorrector::maximumWordKeys);
  EXPECT_LE(c.observed().size(), StreamCorrector::maximumWordBytes);
  // A caller's own triggers still commit; the overflowing word is dropped, the next one corrected.
  const StreamContext spaces{std::nullopt, false, false, CommitTriggers::whitespace};
  EXPECT_EQ(type(c, "ghbdsn ", us(), spaces), std::nullopt);
  EXPECT_TRUE(type(c, "ghbdsn ", us(), spaces));
}

TEST(StreamCorrector, BrokenWordsAreDroppedUntilTheNextCommit) {
  struct Row {
    const char* what;
    std::function<void(StreamCorrector&)> breakWord;
    bool onlyBetweenWords = false;
  };
  const StreamContext secure{std::nullopt, true, false, std::nullopt};
  const StreamContext synthetic{std::nullopt, false, true, std::nullopt};
  const Row rows[] = {
      {"function key",
       [](StreamCorrector& c) {
         (void)c.typed({0x7A, 0}, us(), {});
       }},
      {"return",
       [](StreamCorrector& c) {
         (void)c.typed({36, 0}, us(), {});
       }},
      {"tab",
       [](StreamCorrector& c) {
         (void)c.typed({48, 0}, us(), {});
       }},
      {"keypad enter",
       [](StreamCorrector& c) {
         (void)c.typed({76, 0}, us(), {});
       }},
      {"secure input",
       [&](StreamCorrector& c) {
         (void)c.typed({5, 0}, us(), secure);
       }},
      {"synthetic key",
       [&](StreamCorrector& c) {
         (void)c.typed({5, 0}, us(), synthetic);
       }},
      {"caret moved", [](StreamCorrector& c) { c.invalidate(Invalidation::caretMoved); }},
      {"delete on an empty word", [](StreamCorrector& c) { c.deletedBackward(); }, true},
  };
  for (const Row& row : rows) {
    for (bool midWord : {false, true}) {
      if (midWord && row.onlyBetweenWords) continue;
      StreamCorrector c = corrector();
      if (midWord) (void)type(c, "ghb", us());
      row.breakWord(c);
      EXPECT_TRUE(c.isPoisoned()) << row.what;
      EXPECT_EQ(type(c, "dsn ", us()), std::nullopt) << row.what;  // the broken word's commit
      EXPECT_FALSE(c.isPoisoned()) << row.what;
      EXPECT_TRUE(type(c, "ghbdsn ", us())) << row.what;  // the next word is corrected
    }
  }
}

TEST(StreamCorrector, ALayoutChangeInsideAWordStartsAPoisonedWord) {
  StreamCorrector c = corrector();
  (void)type(c, "ghb", us());
  (void)type(c, "в", ukrainian());
  EXPECT_TRUE(c.isPoisoned());
  EXPECT_EQ(c.observed(), "в");
  EXPECT_EQ(c.layoutID(), kUkrainian);
  EXPECT_EQ(type(c, "sn ", us()), std::nullopt);
}

TEST(StreamCorrector, SpacesBeforeAWordCommitNothing) {
  StreamCorrector c = corrector();
  EXPECT_EQ(c.typed(kSpace, us(), {}), std::nullopt);
  EXPECT_FALSE(c.isPoisoned());
  EXPECT_EQ(c.bufferedCharacters(), 0);
}

TEST(StreamCorrector, EagerCommitsOnPunctuationThatTypesNoLetter) {
  StreamCorrector c = corrector(AggressivenessLevel::eager());
  (void)type(c, "ghbdsn,.", us());  // comma and period type letters in the Cyrillic layouts
  EXPECT_EQ(c.observed(), "ghbdsn,.");
  StreamCorrector d = corrector(AggressivenessLevel::eager());
  const auto correction = type(d, "ghbdsn!", us());
  ASSERT_TRUE(correction);
  EXPECT_EQ(correction->replacement, "привіт!");
  EXPECT_EQ(correction->selectLength, 7);
  // The balanced level does not commit on punctuation, unless the caller says so for the key.
  StreamCorrector b = corrector();
  EXPECT_EQ(type(b, "ghbdsn!", us()), std::nullopt);
  const StreamContext both{"org.example", false, false,
                           CommitTriggers{CommitTriggers::whitespace, CommitTriggers::punctuation}};
  EXPECT_TRUE(type(b, " ghbdsn!", us(), both));
}

TEST(StreamCorrector, DeletingBackwardsRemovesTheLastCharacter) {
  StreamCorrector c = corrector();
  (void)type(c, "ghbdsnx", us());
  c.deletedBackward();
  EXPECT_EQ(c.observed(), "ghbdsn");
  EXPECT_EQ(c.keys().size(), 6u);
  EXPECT_TRUE(c.typed(kSpace, us(), {}));
}

TEST(StreamCorrector, RecentLanguageNeedsAClearLead) {
  // Words typed in their own layout that read best there vote for their language.
  struct Row {
    std::vector<LanguageTag> votes;
    std::optional<LanguageTag> recent;
  };
  const Row rows[] = {
      {{LanguageTag::uk, LanguageTag::uk, LanguageTag::ru}, LanguageTag::uk},
      {{LanguageTag::uk, LanguageTag::ru}, std::nullopt},
      {{LanguageTag::uk, LanguageTag::uk, LanguageTag::ru, LanguageTag::ru}, std::nullopt},
      {{LanguageTag::uk}, std::nullopt},
      {{LanguageTag::ru, LanguageTag::ru}, LanguageTag::ru},
  };
  for (const Row& row : rows) {
    StreamCorrector c = corrector();
    for (LanguageTag vote : row.votes) {
      if (vote == LanguageTag::uk) {
        (void)type(c, "привіт ", ukrainian());
      } else {
        (void)type(c, "желтый ", russian());
      }
    }
    EXPECT_EQ(std::vector<LanguageTag>(c.history().begin(), c.history().end()), row.votes);
    EXPECT_EQ(c.recentLanguage(), row.recent) << row.votes.size();
  }
  StreamCorrector c = corrector();
  for (int i = 0; i < 9; ++i) (void)type(c, i == 0 ? "желтый " : "привіт ", i == 0 ? russian() : ukrainian());
  EXPECT_EQ(c.history().size(), StreamCorrector::historyLength);
  EXPECT_EQ(c.history().front(), LanguageTag::uk);  // the oldest (ru) vote is gone
  // English words cast no vote; secure input and focus changes forget the history.
  (void)type(c, "hello ", us());
  EXPECT_EQ(c.history().size(), StreamCorrector::historyLength);
  c.invalidate(Invalidation::focusChanged);
  EXPECT_TRUE(c.history().empty());
}

TEST(StreamCorrector, TheRecentLanguagePicksAmongReadingsOfTheSameKeys) {
  // "тиждень" reads alike in the Ukrainian and Russian layouts; only Ukrainian knows it.
  StreamCorrector c = corrector();
  (void)type(c, "желтый желтый ", russian());
  ASSERT_EQ(c.recentLanguage(), LanguageTag::ru);
  const auto correction = type(c, "nb;ltym ", us());
  ASSERT_TRUE(correction);
  EXPECT_EQ(correction->replacement, "тиждень ");
  EXPECT_EQ(correction->targetSourceID, kRussian);
  EXPECT_EQ(c.history().back(), LanguageTag::uk);  // the vote follows the reading's own layout

  // A reading only Russian gives, far ahead of every Ukrainian one, is the word's own: a
  // Ukrainian writer's recent language does not hold it back. Held back, it would stay as typed
  // wherever the memory went Ukrainian on words that read alike in both, as a Russian sentence's
  // first words often do ("Для того, xnj,s"; see SentenceTests).
  StreamCorrector u = corrector();
  (void)type(u, "привіт привіт ", ukrainian());
  ASSERT_EQ(u.recentLanguage(), LanguageTag::uk);
  const auto russianWord = type(u, ";tknsq ", us());  // желтый; Ukrainian reads "желтій", far behind
  ASSERT_TRUE(russianWord);
  EXPECT_EQ(russianWord->replacement, "желтый ");
  EXPECT_EQ(u.history().back(), LanguageTag::ru);
  StreamCorrector fresh = corrector();
  const auto withoutHistory = type(fresh, ";tknsq ", us());
  ASSERT_TRUE(withoutHistory);
  EXPECT_EQ(withoutHistory->replacement, "желтый ");
}

TEST(StreamCorrector, LearnedExceptionsSkipOrPenaliseWordsPerApplication) {
  auto index = std::make_shared<ExceptionIndex>();
  const ExceptionKey key = *ExceptionKey::fromText("ghbdsn", us());
  const StreamContext inA{"app.a", false, false, std::nullopt};
  const StreamContext inB{"app.b", false, false, std::nullopt};

  // The exact lead of the reading, to set a margin just below it.
  const LayoutDetector plain(tinyModels(), AggressivenessLevel::balanced());
  const auto evidence = plain.evidence(keys("ghbdsn", us()), us(), trio(), nullptr, true);
  ASSERT_TRUE(evidence);
  const double lead = *evidence->delta();
  StreamCorrector c(LayoutDetector(tinyModels(), lead - 0.3, GuardList{2, {}}), trio(), index);

  const auto unpenalised = type(c, "ghbdsn ", us(), inA);
  ASSERT_TRUE(unpenalised);
  EXPECT_EQ(unpenalised->margin, lead);  // the margin does not subtract the penalty

  index->reload({ExceptionRow::makeBias(key, "app.a", 0.4, 2, kT0)});
  EXPECT_EQ(type(c, "ghbdsn ", us(), inA), std::nullopt);
  EXPECT_TRUE(type(c, "ghbdsn ", us(), inB));

  // A never-correct rule: no correction and no vote.
  index->reload({ExceptionRow::hardSkip(key, "", "ghbdsn", kT0)});
  const auto votesBefore = c.history().size();
  EXPECT_EQ(type(c, "ghbdsn ", us(), inB), std::nullopt);
  EXPECT_EQ(c.history().size(), votesBefore);
}

TEST(StreamCorrector, UndosTeachAPenaltyAndTheThirdOffersARule) {
  auto index = std::make_shared<ExceptionIndex>();
  StreamCorrector c = corrector(AggressivenessLevel::balanced(), index);
  const StreamContext inA{"app.a", false, false, std::nullopt};
  std::optional<Escalation> offer;
  for (int undo = 1; undo <= 3; ++undo) {
    const auto correction = type(c, "ghbdsn ", us(), inA);
    ASSERT_TRUE(correction) << undo;
    // The user undoes it: the journal keys the typed word in the layout it was typed in.
    offer = index->recordUndo(*ExceptionKey::fromText(correction->original, us()), "app.a", kT0 + undo);
    if (undo < 3) {
      EXPECT_EQ(offer, std::nullopt) << undo;
    }
  }
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->undoCount, 3);
  EXPECT_EQ(offer->scope, "app.a");
  EXPECT_NEAR(index->bias(offer->key, "app.a"), 0.6, 1e-12);
  // Accepting the offer writes a never-correct rule; the word is left alone from then on.
  const ExceptionRow rule = ExceptionRow::hardSkip(offer->key, offer->scope, "ghbdsn", kT0 + 4);
  index->add(std::span(&rule, 1));
  EXPECT_EQ(type(c, "ghbdsn ", us(), inA), std::nullopt);
}

TEST(StreamCorrector, AfterRussianAClearlyUkrainianWordStaysUkrainian) {
  // The shipped models: a Russian sentence, then Ukrainian words typed on the English layout.
  // The recent language must not turn the ones whose own reading is clearly ahead into Russian
  // non-words ("свыт", "сьогодны"), nor leave them as typed.
  const AggressivenessLevel level = AggressivenessLevel::balanced();
  StreamCorrector c(LayoutDetector(shippedModels(), level), trio(), level, nullptr);
  for (const char* word : {"ghbdtn ", "vbh ", "rfr ", "ltkf "}) ASSERT_TRUE(type(c, word, us())) << word;
  ASSERT_EQ(c.recentLanguage(), LanguageTag::ru);
  // ("гарна" reads alike on both layouts: either may type it.)
  for (const auto& [typed, meant] : {std::pair{"cdsn ", "світ "}, {"cmjujlys ", "сьогодні "}, {"ufhyf ", "гарна "}}) {
    const auto correction = type(c, typed, us());
    ASSERT_TRUE(correction) << typed;
    EXPECT_EQ(correction->replacement, meant);
    if (std::string_view(typed) != "ufhyf ") {
      EXPECT_EQ(correction->targetSourceID, kUkrainian) << typed;
    }
  }
}

TEST(StreamCorrector, AWordTheLexiconPlacesInOneLanguageCountsForTheWordsAfterIt) {
  // "Следующие" reads alike on both Cyrillic layouts: the models' vote alone settles nothing,
  // and "атрибуты" goes to the Ukrainian "атрибуті". Known to the lexicon as Russian only, the
  // first word makes the second Russian.
  const AggressivenessLevel level = AggressivenessLevel::balanced();
  for (const bool heard : {false, true}) {
    StreamCorrector c(LayoutDetector(shippedModels(), level), trio(), level, nullptr);
    const auto first = type(c, "Cktle.obt ", us());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->replacement, "Следующие ");
    if (heard) c.heardLanguage(LanguageTag::ru);
    const auto second = type(c, "fnhb,ens ", us());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->replacement, heard ? "атрибуты " : "атрибуті ") << heard;
  }
}

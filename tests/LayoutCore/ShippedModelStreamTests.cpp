// The live corrector with the shipped language models, as the application loads them from
// its data folder: typing runs of words, with wrong-layout words among them.

#include <gtest/gtest.h>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/StreamCorrector.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// The undo test counts its times from this fixed value and hands them to the index, so it reads no
// clock.
constexpr std::int64_t kT0 = 1'700'000'000'000;

// The one level goes to both the detector and the corrector, so the margin and the commit triggers
// agree. The index is shared, not copied: a test that keeps its own pointer can change the
// exceptions while the corrector is in use. Without an index nothing is learned.
StreamCorrector liveCorrector(const AggressivenessLevel& level, std::shared_ptr<ExceptionIndex> index = nullptr) {
  return StreamCorrector(LayoutDetector(shippedModels(), level), trio(), level, std::move(index));
}

// Types a run of text in one layout; returns every correction, in order.
std::vector<Correction> typeRun(StreamCorrector& c, std::string_view text, const LayoutTable& layout,
                                std::optional<std::string_view> scope = std::nullopt) {
  std::vector<Correction> corrections;
  // No triggers are given here, so the level's own decide when a word commits.
  const StreamContext context{scope, false, false, std::nullopt};
  for (std::string_view ch : morvelt::unicode::graphemes(text)) {
    // The blank is given by its key code; every other character must have a key in the layout, as
    // `at(0)` throws on an empty result. Going by graphemes keeps a Cyrillic letter, two bytes in
    // UTF-8, one keystroke.
    const KeyStroke key = ch == " " ? KeyStroke{49, 0} : keys(ch, layout).at(0);
    // A word is judged at the blank after it, so a text without a closing blank leaves its last
    // word in the corrector for the next run.
    if (auto correction = c.typed(key, layout, context)) corrections.push_back(std::move(*correction));
  }
  return corrections;
}

std::vector<std::string> replacements(const std::vector<Correction>& corrections) {
  std::vector<std::string> out;
  for (const auto& c : corrections) out.push_back(c.replacement);
  return out;
}

}  // namespace

TEST(ShippedModelStream, BalancedCorrectsWrongLayoutWordsAmongEnglishOnes) {
  StreamCorrector c = liveCorrector(AggressivenessLevel::balanced());
  const auto corrections = typeRun(c, "ghbdsn ", us());
  ASSERT_EQ(corrections.size(), 1u);
  EXPECT_EQ(corrections[0].replacement, "привіт ");
  // Six typed letters and the blank, which the replacement types again.
  EXPECT_EQ(corrections[0].selectLength, 7);
  EXPECT_EQ(corrections[0].original, "ghbdsn");
  EXPECT_EQ(corrections[0].targetSourceID, InputSourceID::ukrainianModern);
  EXPECT_TRUE(AggressivenessLevel::balanced().appliesAutomatically(corrections[0].margin));

  // The same corrector goes on, with one Ukrainian vote in its memory. One vote is no clear lead,
  // so "ghbdtn" can still become Russian. The semicolon in ";jdnbq" types "ж", so it belongs to
  // the word.
  const auto mixed = typeRun(c, "the people said ghbdtn and ;jdnbq to the world because they would ", us());
  EXPECT_EQ(replacements(mixed), (std::vector<std::string>{"привет ", "жовтий "}));
}

TEST(ShippedModelStream, SentencesTypedInTheirOwnLayoutStayAsTheyAre) {
  struct Row {
    const char* text;
    const char* layout;
  };
  const Row rows[] = {
      {"there is nothing here that should change when you type it with the keyboard ", "com.apple.keylayout.US"},
      {"сьогодні ми прийдемо додому пізно ввечері бо місто велике ", "com.apple.keylayout.Ukrainian-PC"},
      {"сегодня мы придём домой поздно вечером потому что город большой ", "com.apple.keylayout.RussianWin"},
  };
  for (const Row& row : rows) {
    // A new corrector for each row, so that no row's votes sway the next.
    StreamCorrector c = liveCorrector(AggressivenessLevel::eager());  // the most eager level
    const auto corrections = typeRun(c, row.text, layout(row.layout));
    EXPECT_TRUE(corrections.empty()) << row.text << " -> " << (corrections.empty() ? "" : corrections[0].replacement);
  }
}

TEST(ShippedModelStream, ManualLevelCorrectsNothingWhileTyping) {
  // This level has no commit triggers: the blanks are collected like letters and the three words
  // are never judged.
  StreamCorrector c = liveCorrector(AggressivenessLevel::manual());
  EXPECT_TRUE(typeRun(c, "ghbdsn ghbdtn ;jdnbq ", us()).empty());
}

TEST(ShippedModelStream, UndosTeachAPenaltyAndTheThirdOffersARule) {
  auto index = std::make_shared<ExceptionIndex>();
  StreamCorrector c = liveCorrector(AggressivenessLevel::balanced(), index);
  std::optional<Escalation> offer;
  for (int undo = 1; undo <= 3; ++undo) {
    // Each round types the word under the penalty left by the undos before it; the third
    // correction shows that two undos do not yet silence the word.
    const auto corrections = typeRun(c, "ghbdsn ", us(), "org.example.editor");
    ASSERT_EQ(corrections.size(), 1u) << undo;
    // The key is made from the text as typed and the layout it was typed in, not from the
    // replacement.
    offer = index->recordUndo(*ExceptionKey::fromText(corrections[0].original, us()), "org.example.editor",
                              kT0 + undo * 60'000);
    EXPECT_EQ(offer.has_value(), undo == 3) << undo;
  }
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->undoCount, 3);
  EXPECT_NEAR(index->bias(offer->key, "org.example.editor"), 0.6, 1e-12);
  // The penalty is kept per application: 0.6 where the undos happened, nothing elsewhere.
  EXPECT_EQ(index->bias(offer->key, "org.example.other"), 0.0);
  const ExceptionRow rule = ExceptionRow::hardSkip(offer->key, offer->scope, "ghbdsn", kT0 + 240'000);
  // The corrector is not rebuilt; it meets the rule through the shared index at the next blank.
  index->add(std::span(&rule, 1));
  EXPECT_TRUE(typeRun(c, "ghbdsn ", us(), "org.example.editor").empty());
  EXPECT_EQ(typeRun(c, "ghbdsn ", us(), "org.example.other").size(), 1u);
}

/*
 * Feeds whole words, given as the US keys that would type them, to a live session and checks
 * whether it decides to correct or to leave them. A word passes the policy, secure-input and
 * layout checks first. Only then does it reach the stream corrector, whose language history and
 * document pid carry over to the next word. Tests that need a known history therefore build a new
 * session, and the order of words within one session matters.
 */
#include <gtest/gtest.h>

#include "KeyTapCore/LiveSession.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"

using namespace morvelt;
using namespace morvelt::keytap;
using namespace morvelt::layout::testing;
using layout::AggressivenessLevel;
using Reason = LiveSession::Reason;

namespace {

constexpr std::uint8_t usSlot = 1;
constexpr std::uint8_t ukSlot = 2;

// The lookup returns null for any slot other than the two above, which the row with slot 9 relies
// on to get unknownLayout.
LiveSession session(const AggressivenessLevel& level = AggressivenessLevel::balanced()) {
  layout::StreamCorrector corrector(layout::LayoutDetector(tinyModels(), level), trio(), level);
  return LiveSession(std::move(corrector), [](std::uint8_t slot) -> const layout::LayoutTable* {
    if (slot == usSlot) return &us();
    if (slot == ukSlot) return &ukrainian();
    return nullptr;
  });
}

// Time is advanced before it is stored, so the first key is stamped 1'090'000'000 and each later
// one 90'000'000 more. Shift travels as the flag 0x20000 on the key itself.
std::vector<TypedKey> typedKeys(std::string_view text) {
  std::vector<TypedKey> out;
  std::uint64_t t = 1'000'000'000;
  for (const auto& stroke : keys(text, us())) {
    out.push_back(TypedKey{stroke.keyCode, 40, stroke.isShifted() ? 0x20000u : 0u, t += 90'000'000});
  }
  return out;
}

// The boundary key must come after the word: the longest text here has 13 keys, the last of them
// stamped 2'170'000'000.
const TypedKey space{49, 40, 0, 9'000'000'000};

// The defaults describe a word that nothing stands in the way of, so a test names just the
// condition it changes.
LiveSession::Decision word(LiveSession& s, std::string_view text, std::int32_t pid = 700, AppPolicyBits policy = {},
                           bool secure = false, std::uint8_t slot = usSlot) {
  return s.completed(typedKeys(text), space, slot, pid, policy, secure, "google-chrome");
}

}  // namespace

TEST(LiveSession, CorrectsAWordTypedInTheWrongLayout) {
  LiveSession s = session();
  const auto d = word(s, "ghbdsn");
  ASSERT_EQ(d.kind, LiveSession::Decision::Kind::correct) << name(d.reason);
  EXPECT_EQ(d.pid, 700);
  // Six letters plus the space already typed make 7, and the replacement brings its own space
  // back. The original leaves the space out.
  EXPECT_EQ(d.correction.selectLength, 7);
  EXPECT_EQ(d.correction.replacement, "привіт ");
  EXPECT_EQ(d.correction.original, "ghbdsn");
  EXPECT_EQ(d.correction.targetSourceID, layout::InputSourceID::ukrainianModern);
  EXPECT_EQ(s.documentPID(), 700);

  EXPECT_EQ(word(s, "hello"), LiveSession::Decision::leave(Reason::nothing, "hello"))
      << "the boundary is not in the text";
  EXPECT_EQ(word(s, "Hello"), LiveSession::Decision::leave(Reason::nothing, "Hello"));
}

TEST(LiveSession, ObstaclesLeaveTheWordBeforeAnyReplay) {
  struct Row {
    const char* what;
    AppPolicyBits policy;
    bool secure;
    std::uint8_t slot;
    Reason reason;
    bool historyKept;
  };
  const Row rows[] = {
      {"secure input", {}, true, usSlot, Reason::secureInput, false},
      {"excluded", AppPolicyBits::excluded, false, usSlot, Reason::excluded, true},
      {"manualOnly alone", AppPolicyBits::manualOnly, false, usSlot, Reason::excluded, true},
      {"a slot without a layout", {}, false, 9, Reason::unknownLayout, true},
  };
  for (const Row& row : rows) {
    // A new session for each row, primed with one corrected word, gives the history a vote to lose
    // and sets the document to 700.
    LiveSession s = session();
    ASSERT_EQ(word(s, "ghbdsn").kind, LiveSession::Decision::Kind::correct);
    const auto history = s.corrector().history().size();
    // Pid 800 differs from the primed 700, so a blocked word that still moved the document would
    // show up below.
    EXPECT_EQ(word(s, "ghbdsn", 800, row.policy, row.secure, row.slot), LiveSession::Decision::leave(row.reason))
        << row.what;
    // Secure input also empties the history; the other obstacles leave the earlier votes in place.
    EXPECT_EQ(s.corrector().history().size(), row.historyKept ? history : 0u) << row.what;
    EXPECT_EQ(s.documentPID(), 700) << row.what << ": only words that reach the corrector move the document";
  }
}

TEST(LiveSession, AnotherApplicationStartsTheLanguageVoteAfresh) {
  LiveSession s = session();
  word(s, "ghbdsn", 700);
  word(s, "ghbdsn", 700);
  EXPECT_EQ(s.corrector().history().size(), 2u);
  EXPECT_EQ(s.recentLanguage(), layout::LanguageTag::uk);
  word(s, "ghbdsn", 701);
  // Clearing after the vote would give 0 and not clearing at all would give 3.
  EXPECT_EQ(s.corrector().history().size(), 1u) << "emptied before this word's own vote";
  EXPECT_EQ(s.documentPID(), 701);
}

// At the manual level a space alone does not trigger a correction. Each of the three policy bits
// makes it one, for the same word that the session without a bit leaves alone.
TEST(LiveSession, ApplicationsThatOfferOrApplyGetSpacesAsTriggersAtTheManualLevel) {
  LiveSession offering = session(AggressivenessLevel::manual());
  EXPECT_EQ(word(offering, "ghbdsn", 700, AppPolicyBits::offerOnly).kind, LiveSession::Decision::Kind::correct);
  // A terminal set to hints is offered its words too (the application never applies them at once).
  LiveSession hinting = session(AggressivenessLevel::manual());
  EXPECT_EQ(word(hinting, "ghbdsn", 700, AppPolicyBits::hintOnly).kind, LiveSession::Decision::Kind::correct);
  LiveSession applying = session(AggressivenessLevel::manual());
  EXPECT_EQ(word(applying, "ghbdsn", 700, AppPolicyBits::autoApply).kind, LiveSession::Decision::Kind::correct);
  LiveSession plain = session(AggressivenessLevel::manual());
  // Repeating the word shows that a growing history does not tip the decision either.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(word(plain, "ghbdsn"), LiveSession::Decision::leave(Reason::nothing, "ghbdsn"));
  }
}

TEST(LiveSession, APunctuationMarkInsideTheWordSplitsItAtTheEagerLevel) {
  LiveSession s = session(AggressivenessLevel::eager());
  // Only the part after the mark can be corrected at the space.
  const auto split = word(s, "ghbdsn!ghbdsn");
  ASSERT_EQ(split.kind, LiveSession::Decision::Kind::correct);
  EXPECT_EQ(split.correction.replacement, "привіт ");
  EXPECT_EQ(split.correction.selectLength, 7);
  // The part after the mark is already right, so nothing is corrected at the space, though the
  // part before it is the same wrong-layout word as above. The decision still carries the whole
  // typed run.
  EXPECT_EQ(word(s, "ghbdsn!the"), LiveSession::Decision::leave(Reason::nothing, "ghbdsn!the"));
}

TEST(LiveSession, ACorrectionAtTheClosingMarkIsKeptWithTheSpace) {
  LiveSession s = session(AggressivenessLevel::eager());
  const auto d = word(s, "ghbdsn!");
  ASSERT_EQ(d.kind, LiveSession::Decision::Kind::correct) << name(d.reason) << " " << d.text;
  // The mark is kept and the space added after it, so the replacement is 8 characters long, as is
  // the selection.
  EXPECT_EQ(d.correction.replacement, "привіт! ");
  EXPECT_EQ(d.correction.original, "ghbdsn!");
  EXPECT_EQ(d.correction.selectLength, 8) << "the word, its mark and the space stand before the caret";
  // The text a caller expects before the caret (original plus the replacement's last
  // character) is what was typed.
  EXPECT_EQ(d.correction.original + " ", "ghbdsn! ");
}

TEST(LiveSession, DroppedWordsForgetTheVoteWhereTheTypedContextEnds) {
  struct Row {
    InvalidationReason reason;
    bool forgets;
  };
  // Caret keys are not all alike: code 123 keeps the vote while 115 and 121 drop it. A new kind of
  // reason needs a row here, since the choice is made reason by reason.
  const Row rows[] = {
      {InvalidationReason::appSwitch(), true},
      {InvalidationReason::idleExpiry(), true},
      {InvalidationReason::tapDisabled(TapDisable::timeout), true},
      {InvalidationReason::tapDisabled(TapDisable::userInput), true},
      {InvalidationReason::caretKey(123), false},
      {InvalidationReason::caretKey(115), true},
      {InvalidationReason::caretKey(121), true},
      {InvalidationReason::structuralKey(36), false},
      {InvalidationReason::focusChange(), true},
      {InvalidationReason::secureInput(), true},
      {InvalidationReason::appExcluded(), true},
      {InvalidationReason::paused(), true},
      {InvalidationReason::screenLock(), true},
      {InvalidationReason::mouseDown(), true},
      {InvalidationReason::commandKey(), false},
      {InvalidationReason::overflow(), false},
      {InvalidationReason::corrected(), false},
      {InvalidationReason::inputSourceChanged(), false},
      {InvalidationReason::wordBoundary(), false},
      {InvalidationReason::deletedBeyondBuffer(), true},
  };
  for (const Row& row : rows) {
    LiveSession s = session();
    // One word puts a vote in the history, so finding it empty afterwards can only come from the
    // invalidation.
    word(s, "ghbdsn");
    s.invalidated(row.reason);
    EXPECT_EQ(s.corrector().history().empty(), row.forgets) << row.reason.description();
  }
}

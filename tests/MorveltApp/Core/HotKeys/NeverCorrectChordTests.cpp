// The never-correct chord: registered only while its offer is open.

#include <gtest/gtest.h>

#include <vector>

#include "LayoutCore/InputSourceID.h"
#include "MorveltApp/Core/HotKeys/NeverCorrectChord.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"

namespace morvelt::app {
namespace {

using layout::AppliedCorrection;
using layout::Correction;
using layout::Edit;
using layout::SelectionCorrection;

constexpr std::int64_t kT0 = 1'700'000'000'000;
const std::string kUS(layout::InputSourceID::us);
const std::string kUkrainian(layout::InputSourceID::ukrainianModern);

// The defaults describe a correction that can be offered, so a test changes just the one property
// it is about, such as an empty scope.
AppliedCorrection oneWord(std::string scope = "org.example.Editor", std::int32_t pid = 42) {
  return AppliedCorrection(Correction{7, "привіт ", "ghbdsn", kUkrainian, 6.5, {}, {}}, kUS, std::move(scope), pid, {}, kT0);
}

AppliedCorrection twoWords() {
  SelectionCorrection c;
  c.original = "ghbdsn ntcn";
  // Each range is a start and an end offset with the end excluded: "ghbdsn" covers 0 to 6, the
  // space sits at 6, and "ntcn" covers 7 to 11. The corrected text is computed from these edits,
  // so the two cannot disagree.
  c.edits = {{{0, 6}, "ghbdsn", "привіт", 6.5, kUkrainian, kUS}, {{7, 11}, "ntcn", "тест", 6.5, kUkrainian, kUS}};
  c.corrected = SelectionCorrection::apply(c.edits, c.original);
  return AppliedCorrection(c, "org.example.Editor", 42, {}, kT0, false, false);
}

// The chord is handed over as a callback that reads the field, so a test can assign another chord
// and have the next hold() use it. The centre gets no handler because these tests never press a
// key.
class NeverCorrectChordTest : public ::testing::Test {
 protected:
  // Dereferences the optional unchecked, which relies on oneWord()'s defaults being offerable. The
  // first test establishes that.
  NeverCorrectChord::Offer offerA() { return *NeverCorrectChord::offerFor(&a_); }

  InMemoryHotkeyRegistrar registrar;
  HotkeyCenter center{registrar, nullptr};
  HotkeyBinding chord = HotkeyID::neverCorrectWord.defaultBinding();
  NeverCorrectChord never{center, [this] { return chord; }};

 private:
  AppliedCorrection a_ = oneWord();
};

TEST_F(NeverCorrectChordTest, OnlyAOneWordCorrectionWithAScopeIsOffered) {
  const AppliedCorrection single = oneWord();
  const auto offer = NeverCorrectChord::offerFor(&single);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->sample, "ghbdsn");
  EXPECT_EQ(offer->scope, "org.example.Editor");
  EXPECT_EQ(offer->pid, 42);

  EXPECT_EQ(NeverCorrectChord::offerFor(nullptr), std::nullopt);
  const AppliedCorrection unscoped = oneWord("");
  EXPECT_EQ(NeverCorrectChord::offerFor(&unscoped), std::nullopt);
  // Same as the offered correction apart from this flag, so the flag alone must be what rules it
  // out.
  AppliedCorrection forced = oneWord();
  forced.forced = true;
  EXPECT_EQ(NeverCorrectChord::offerFor(&forced), std::nullopt);
  const AppliedCorrection two = twoWords();
  EXPECT_EQ(NeverCorrectChord::offerFor(&two), std::nullopt);
}

TEST_F(NeverCorrectChordTest, HoldingRegistersTheChordAndTakingReleasesIt) {
  EXPECT_EQ(never.hold(offerA()), chord);
  EXPECT_EQ(center.binding(HotkeyID::neverCorrectWord), chord);
  // Taking hands the offer over and frees the chord in one step, so a second take() finds nothing.
  EXPECT_EQ(never.take(), offerA());
  EXPECT_EQ(never.offer(), std::nullopt);
  EXPECT_TRUE(registrar.registered().empty());
  // Nothing open: still nothing, and nothing registered.
  EXPECT_EQ(never.take(), std::nullopt);
  EXPECT_TRUE(registrar.registered().empty());
}

TEST_F(NeverCorrectChordTest, TwoHoldsInARowLeaveTheSecondOfferAndOneRegistration) {
  auto b = offerA();
  // Only the pid differs, which is enough to tell the second offer from the first when they are
  // compared.
  b.pid = 7;
  ASSERT_TRUE(never.hold(offerA()));
  ASSERT_TRUE(never.hold(b));
  EXPECT_EQ(never.offer(), b);
  EXPECT_EQ(registrar.registered().size(), 1u);
  // Holding nothing closes the open offer and gives up its chord.
  EXPECT_EQ(never.hold(std::nullopt), std::nullopt);
  EXPECT_TRUE(registrar.registered().empty());
}

TEST_F(NeverCorrectChordTest, AChordAnotherActionHoldsOpensNoOfferAndLeavesThatActionAlone) {
  chord = HotkeyID::undoCorrection.defaultBinding();
  ASSERT_EQ(center.registerHotkey(HotkeyID::undoCorrection, chord), std::nullopt);
  EXPECT_EQ(never.hold(offerA()), std::nullopt);
  EXPECT_EQ(never.offer(), std::nullopt);
  // The whole map is compared, so this catches both a lost undo binding and an extra entry for the
  // refused chord.
  EXPECT_EQ(center.bindings(), (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::undoCorrection, chord}}));

  chord = HotkeyID::neverCorrectWord.defaultBinding();
  // The second way to be refused: the chord is free in our own centre, but the registrar reports
  // it as held outside.
  registrar.holdElsewhere(chord.keyCode, chord.carbonModifiers);
  EXPECT_EQ(never.hold(offerA()), std::nullopt);
  EXPECT_EQ(never.offer(), std::nullopt);
}

// activated() returns true only when it closes an open offer. A missing pid counts as another
// application, and the offer's own pid, 42, leaves it open.
TEST_F(NeverCorrectChordTest, AnotherApplicationInFrontClosesTheOffer) {
  EXPECT_FALSE(never.activated(42));  // nothing open
  ASSERT_TRUE(never.hold(offerA()));
  EXPECT_FALSE(never.activated(42));  // its own application
  EXPECT_TRUE(never.offer());
  EXPECT_TRUE(never.activated(std::nullopt));
  EXPECT_FALSE(never.offer());
  EXPECT_TRUE(registrar.registered().empty());

  ASSERT_TRUE(never.hold(offerA()));
  EXPECT_TRUE(never.activated(43));
  // Releasing after the offer has already closed must do no harm.
  never.release();
  EXPECT_TRUE(registrar.registered().empty());
}

}  // namespace
}  // namespace morvelt::app

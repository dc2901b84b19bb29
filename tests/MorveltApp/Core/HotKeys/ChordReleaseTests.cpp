// Waiting for the chord's modifiers and key to come up, on a scripted clock and main loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorveltApp/Core/HotKeys/ChordRelease.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Keyboard/InMemoryModifierState.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;
using Kind = ChordRelease::Outcome::Kind;

constexpr std::uint64_t kCommand = ModifierState::command;
constexpr std::uint64_t kCapsLock = ModifierState::capsLock;

// Collects everything a ChordRelease reports, namely log lines, refusals, run times and outcomes,
// so that a test can check that each came once and at the right time.
class ChordReleaseTest : public ::testing::Test {
 protected:
  ChordReleaseTest() {
    release.note = [this](const LogLine& line) { log.push_back(line.rendered()); };
    release.refused = [this](HotkeyID id, std::chrono::nanoseconds waited) { refusals.emplace_back(id, waited); };
  }

  // Presses the chord with an action that counts its runs (and when it ran, on the loop's clock).
  void press(HotkeyID id) {
    // The action and the outcome callback are separate: the action runs only on release, while the
    // outcome also tells of refused, ignored and cancelled presses.
    release.press(
        id, [this] { ranAt.push_back(loop.now()); }, [this](const ChordRelease::Outcome& o) { outcomes.push_back(o); });
  }

  // The loop and the modifiers are declared before the release, whose functions read them, and so
  // outlive it.
  InMemoryMainLoop loop;
  InMemoryModifierState modifiers;
  // The loop's clock is the monotonic clock.
  ChordRelease release{loop, [this] { return modifiers.currentFlags(); },
                       [this] { return std::chrono::nanoseconds(loop.now()); }};
  std::vector<std::string> log;
  std::vector<std::pair<HotkeyID, std::chrono::nanoseconds>> refusals;
  std::vector<std::chrono::milliseconds> ranAt;
  std::vector<ChordRelease::Outcome> outcomes;
};

TEST_F(ChordReleaseTest, KeysAlreadyUpRunTheActionAtOnce) {
  modifiers.set(kCapsLock);  // Caps Lock never blocks
  press(HotkeyID::correct);
  EXPECT_EQ(ranAt, std::vector{0ms});
  EXPECT_EQ(outcomes, (std::vector{ChordRelease::Outcome{Kind::released, 0ns, HotkeyID::correct}}));
  EXPECT_EQ(log, std::vector<std::string>{"chord.released chord=correct waitedMs=0"});
  EXPECT_EQ(release.waiting(), std::nullopt);
  // The first check is made inside press, so a chord that is already up never starts a timer.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(ChordReleaseTest, TheActionRunsWithinOnePollOfTheRelease) {
  modifiers.set(kCommand);
  press(HotkeyID::undoCorrection);
  EXPECT_EQ(release.waiting(), HotkeyID::undoCorrection);
  // Polls fall every 10 ms from the press. The keys come up at 295 ms, between the polls at 290
  // and 300, so the action runs at 300 and the logged wait is 300, not 295.
  loop.advance(295ms);
  modifiers.set(0);
  loop.advance(10ms);
  ASSERT_EQ(ranAt.size(), 1u);
  EXPECT_EQ(ranAt[0], 300ms);
  EXPECT_EQ(outcomes.back().kind, Kind::released);
  EXPECT_EQ(log.back(), "chord.released chord=undoCorrection waitedMs=300");
  // No poll may be left over that would run the action a second time.
  loop.advance(1s);
  EXPECT_EQ(ranAt.size(), 1u);
}

// Modifiers let go before the chord's key (a rollover): on X11 the key's grab still holds the
// keyboard, so the action waits for the key too.
TEST_F(ChordReleaseTest, TheActionWaitsForTheChordsKeyAfterItsModifiers) {
  constexpr std::uint16_t kZ = 6;
  release.keyHeld = [this](HotkeyID id) {
    EXPECT_EQ(id, HotkeyID::undoCorrection);
    return modifiers.keyHeld(kZ);
  };
  modifiers.hold(kZ, true);
  // No modifier is set in this test, so the held key alone keeps the action back.
  press(HotkeyID::undoCorrection);
  loop.advance(100ms);
  EXPECT_TRUE(ranAt.empty()) << "the key is still down";
  modifiers.hold(kZ, false);
  loop.advance(10ms);
  EXPECT_EQ(ranAt, std::vector{110ms});
  EXPECT_EQ(log.back(), "chord.released chord=undoCorrection waitedMs=110");
}

TEST_F(ChordReleaseTest, KeysHeldToTheLimitRefuseOnce) {
  modifiers.set(ModifierState::option | ModifierState::control);
  press(HotkeyID::convertAll);
  // Goes well past the limit of 2 s: the refusal must come at the limit, and the remaining 3 s
  // must not add another.
  loop.advance(5s);
  EXPECT_TRUE(ranAt.empty());
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].first, HotkeyID::convertAll);
  EXPECT_EQ(refusals[0].second, 2s);
  EXPECT_EQ(outcomes, (std::vector{ChordRelease::Outcome{Kind::refused, 2s, HotkeyID::convertAll}}));
  EXPECT_EQ(log.back(), "chord.refused reason=modifiersHeld chord=convertAll waitedMs=2000");
  EXPECT_EQ(release.waiting(), std::nullopt);
}

TEST_F(ChordReleaseTest, AClockThatMovesOnEveryReadingSleeps199Times) {
  std::chrono::nanoseconds clock{0};
  // Sleeping is left to the loop, but the wait is measured on this clock, which gains 10 ms with
  // each reading.
  ChordRelease scripted(
      loop, [] { return kCommand; }, [&clock] { return clock += 10ms; });
  std::vector<std::string> lines;
  scripted.note = [&lines](const LogLine& line) { lines.push_back(line.rendered()); };
  int sleeps = 0;
  bool done = false;
  scripted.press(
      HotkeyID::pasteNext, [] { FAIL() << "must not run"; }, [&done](const auto&) { done = true; });
  while (!done) {
    // Each round of the wait has exactly one timer pending. The assertion also ends the test if a
    // wait stops without an outcome, where the loop would otherwise spin forever.
    ASSERT_EQ(loop.pendingTimers(), 1u);
    ++sleeps;
    loop.advance(ChordRelease::pollInterval);
  }
  // The count fits one reading for the start and one for each check. The check inside press
  // already sees 10 ms waited, so after n sleeps the wait is 10 + 10n ms, which reaches 2000 at n
  // = 199.
  EXPECT_EQ(sleeps, 199);
  EXPECT_EQ(lines.back(), "chord.refused reason=modifiersHeld chord=pasteNext waitedMs=2000");
}

TEST_F(ChordReleaseTest, AChordPressedDuringAWaitIsIgnoredAndTheFirstGoesOn) {
  modifiers.set(kCommand);
  press(HotkeyID::correct);
  loop.advance(50ms);
  press(HotkeyID::undoCorrection);
  // The outcome goes to the second press but names the first chord, the one still being waited
  // for. Its wait is 0 because it never began.
  EXPECT_EQ(outcomes, (std::vector{ChordRelease::Outcome{Kind::ignored, 0ns, HotkeyID::correct}}));
  EXPECT_EQ(log.back(), "chord.ignored chord=undoCorrection waiting=correct");
  modifiers.set(0);
  loop.advance(10ms);
  EXPECT_EQ(ranAt.size(), 1u);
  EXPECT_EQ(outcomes.back().kind, Kind::released);
  EXPECT_EQ(outcomes.back().waitingFor, HotkeyID::correct);
  // Once the wait ended, chords are taken again.
  press(HotkeyID::undoCorrection);
  // The modifiers are up by now, so this press runs its action at once, without advancing the
  // loop.
  EXPECT_EQ(ranAt.size(), 2u);
}

TEST_F(ChordReleaseTest, ACancelledWaitDropsItsActionWithoutARefusal) {
  modifiers.set(kCommand);
  press(HotkeyID::correct);
  loop.advance(120ms);
  release.cancel();
  // The caller still hears of the cancel through its outcome, with the time waited so far. The
  // refused hook stays silent, because the limit was not reached.
  EXPECT_EQ(outcomes, (std::vector{ChordRelease::Outcome{Kind::cancelled, 120ms, HotkeyID::correct}}));
  EXPECT_EQ(log.back(), "chord.cancelled chord=correct waitedMs=120");
  modifiers.set(0);
  loop.advance(1s);
  EXPECT_TRUE(ranAt.empty());
  EXPECT_TRUE(refusals.empty());
  // The poll timer is removed, not left to fire and find nothing to do.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(ChordReleaseTest, ReadsTheModifierStateOncePerPoll) {
  InMemoryClock clock;
  modifiers.play([](std::size_t reading) { return reading < 5 ? kCommand : 0; });
  // Takes the modifier state and the clock directly. Nothing moves this clock, so the limit can't
  // end the wait.
  ChordRelease desktop(loop, modifiers, clock);
  int runs = 0;
  desktop.press(HotkeyID::correct, [&runs] { ++runs; });
  loop.advance(40ms);
  EXPECT_EQ(runs, 0);
  loop.advance(10ms);
  EXPECT_EQ(runs, 1);
  // One reading in press and one at each poll from 10 to 50 ms make six. Readings 0 to 4 show the
  // key held and reading 5, at 50 ms, shows it released.
  EXPECT_EQ(modifiers.readings(), 6u);
}

}  // namespace
}  // namespace morvelt::app

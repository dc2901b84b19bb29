/*
 * Checks how a plan of synthetic events is expanded into single posted events and walked by a
 * recording poster. The poster has to be armed for a process, and it stops when another one comes
 * to the front, a watch interrupts or an event fails. After each such stop the tests look at the
 * tail of the recording, because a key or Shift left down would affect whatever the user types
 * next.
 */
#include <gtest/gtest.h>

#include "KeyTapCore/PlanWalker.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::keytap;

namespace {

constexpr std::uint64_t shift = EventFlags::shift;

// The span's length sets how many Shift+Left presses select the old text; its letters are never
// typed. The replacement is the same for every plan.
ApplyPlan wordPlan(std::string_view span, std::int32_t pid = 100, std::int64_t limit = 64) {
  return ApplyPlanBuilder::mechanismB("привіт", span, limit, Gaps::defaults(), InjectionSubsystem::correction, pid)
      .value();
}

// The poster's callback captures this, so a Fixture must stay where it was built. It reads front
// anew at each call, which lets a test switch applications in the middle of a walk.
struct Fixture {
  std::int32_t front = 100;
  RecordingPoster poster{[this] { return front; }};
};

}  // namespace

TEST(PlanWalker, ExpandsKeysIntoDownWaitUpAndFlagsOntoF13) {
  // Each key gets its own 1 ms between down and up, and the 30 ms pause stands after the last
  // arrow, before Shift is let go. Shift must be up before the text event, which carries no flags.
  const auto events = PlanWalker::primitives(wordPlan("ab"), Gaps::defaults());
  const std::vector<PostedEvent> expected = {
      PostedEvent::flagsChanged(vkF13, shift),
      PostedEvent::keyDown(vkLeftArrow, shift),
      PostedEvent::wait(1'000'000),
      PostedEvent::keyUp(vkLeftArrow, shift),
      PostedEvent::keyDown(vkLeftArrow, shift),
      PostedEvent::wait(1'000'000),
      PostedEvent::keyUp(vkLeftArrow, shift),
      PostedEvent::wait(30'000'000),
      PostedEvent::flagsChanged(vkF13, 0),
      PostedEvent::unicode("привіт", 0),
      PostedEvent::wait(1'000'000),
      PostedEvent::keyUp(0, 0),
  };
  EXPECT_EQ(events, expected);

  Gaps noDownUp;
  // A gap of zero leaves the wait out altogether instead of recording one of no length.
  noDownUp.downUp = 0;
  const auto tight = PlanWalker::primitives(ApplyPlanBuilder::collapse(InjectionSubsystem::correction, 1), noDownUp);
  EXPECT_EQ(tight,
            (std::vector<PostedEvent>{PostedEvent::keyDown(vkRightArrow, 0), PostedEvent::keyUp(vkRightArrow, 0)}));
}

TEST(PlanWalker, RefusesToWalkUnarmedOrForAnotherProcess) {
  Fixture f;
  EXPECT_EQ(f.poster.post(wordPlan("ab")), PostOutcome::aborted(AbortReason::of(AbortReason::Kind::notArmed)));
  f.poster.arm(100);
  EXPECT_EQ(f.poster.post(wordPlan("ab", 200)), PostOutcome::aborted(AbortReason::frontmostChanged(100)));
  EXPECT_TRUE(f.poster.recorded.empty());
  EXPECT_EQ(f.poster.lastRunPosted(), 0);

  ApplyPlan nothing;
  nothing.expectedFrontPID = 100;
  // An armed poster accepts a plan without events and reports zero, not an abort.
  EXPECT_EQ(f.poster.post(nothing), PostOutcome::posted(0));
}

TEST(PlanWalker, PostsAWholePlanAndCountsEventsNotPauses) {
  Fixture f;
  f.poster.arm(100);
  // Shift down, four arrows down and up, Shift up, the text and its key-up: 1 + 8 + 1 + 2 = 12.
  EXPECT_EQ(f.poster.post(wordPlan("abcd")), PostOutcome::posted(12));
  EXPECT_EQ(f.poster.lastRunPosted(), 12);
  // The added pauses are one per arrow, one before Shift is released and one inside the text
  // event.
  EXPECT_EQ(f.poster.recorded.size(), 12u + 4u + 1u + 1u) << "pauses are recorded too";
  EXPECT_EQ(f.poster.armedForPID(), 100) << "a walk leaves the poster armed";
}

TEST(PlanWalker, FrontChangeMidSelectionReleasesTheKeyAndShift) {
  Fixture f;
  f.poster.arm(100);
  // Index 4 is the second Left-arrow key-down (0 Shift, 1 down, 2 wait, 3 up, 4 down).
  f.poster.beforeEach = [&f](std::int64_t i) {
    if (i == 4) f.front = 300;
  };
  EXPECT_EQ(f.poster.post(wordPlan("abc")), PostOutcome::aborted(AbortReason::frontmostChanged(300)));
  // The key-down at index 4 still goes out. Indices 0, 1, 3 and 4 make four because the wait at 2
  // is not counted, and neither are the two releases that follow.
  EXPECT_EQ(f.poster.lastRunPosted(), 4);
  const std::vector<PostedEvent> tail(f.poster.recorded.end() - 3, f.poster.recorded.end());
  EXPECT_EQ(tail,
            (std::vector<PostedEvent>{PostedEvent::keyDown(vkLeftArrow, shift), PostedEvent::keyUp(vkLeftArrow, shift),
                                      PostedEvent::flagsChanged(vkF13, 0)}));

  // Shift pressed by a plan of its own is let go of by one of its own, whatever is in front by
  // then; a plan that types anything is not.
  ApplyPlan up;
  up.expectedFrontPID = 100;
  up.events = {SyntheticEvent::flagsChange(0)};
  f.poster.arm(100);
  f.poster.recorded.clear();
  // Process 300 is still in front here, so this passes although the plan expects 100.
  EXPECT_EQ(f.poster.post(up), PostOutcome::posted(1));
  EXPECT_EQ(f.poster.recorded, std::vector<PostedEvent>{PostedEvent::flagsChanged(vkF13, 0)});
  ApplyPlan down = up;
  down.events = {SyntheticEvent::flagsChange(shift)};
  EXPECT_EQ(f.poster.post(down), PostOutcome::aborted(AbortReason::frontmostChanged(300)));
}

TEST(PlanWalker, WatchIsAskedEveryStrideAndBeforeTheReplacement) {
  Fixture f;
  f.poster.arm(100);
  std::vector<std::size_t> checkedAt;
  int beforeCalls = 0;
  PostWatch watch(
      25,
      [&] {
        ++beforeCalls;
        return std::optional<PostInterruption>{};
      },
      [&] {
        std::size_t posted = 0;
        // Pauses are recorded as well and have to be left out to get the number of the event about
        // to be posted.
        for (const auto& e : f.poster.recorded) posted += e.kind != PostedEvent::Kind::wait;
        checkedAt.push_back(posted + 1);
        return std::optional<PostInterruption>{};
      });
  // 30 characters: Shift, 60 key events, Shift up, the Unicode event and its key-up.
  EXPECT_EQ(f.poster.post(wordPlan(std::string(30, 'q'), 100, 500), watch), PostOutcome::posted(64));
  // With a stride of 25 the watch is asked after 25 and 50 events. The third time is after 62
  // (Shift, 60 key events, Shift up), right before the text.
  EXPECT_EQ(checkedAt, (std::vector<std::size_t>{26, 51, 63}));
  EXPECT_EQ(beforeCalls, 1);
}

TEST(PlanWalker, WatchInterruptionStopsBeforeTheReplacement) {
  Fixture f;
  f.poster.arm(100);
  // Eight events never reach the stride of 25, so the check before the replacement is the one that
  // stops this walk. The other callback may be null.
  PostWatch watch(25, nullptr, [&]() -> std::optional<PostInterruption> {
    return f.poster.recorded.empty() ? std::nullopt : std::optional(PostInterruption::userKeyDown);
  });
  EXPECT_EQ(f.poster.post(wordPlan("ab"), watch),
            PostOutcome::aborted(AbortReason::interrupted(PostInterruption::userKeyDown)));
  for (const auto& e : f.poster.recorded) EXPECT_NE(e.kind, PostedEvent::Kind::unicode);
  EXPECT_EQ(f.poster.recorded.back(), PostedEvent::flagsChanged(vkF13, 0)) << "Shift was already up: no release";

  PostWatch modifiers(
      25, [] { return std::optional(PostInterruption::modifiersHeld); },
      [] { return std::optional<PostInterruption>{}; });
  EXPECT_EQ(f.poster.post(wordPlan("ab"), modifiers),
            PostOutcome::aborted(AbortReason::interrupted(PostInterruption::modifiersHeld)));
  // A stride below 1 is raised to 1.
  EXPECT_EQ(PostWatch(0, nullptr, nullptr).stride, 1);
  EXPECT_EQ(PostWatch(-4, nullptr, nullptr).stride, 1);
}

TEST(PlanWalker, AFailedEventStillReleasesWhatIsHeld) {
  // This index counts pauses too: 2 is the wait after the first arrow's key-down, so 3 is its
  // key-up.
  struct Row {
    std::int64_t failAt;
    std::vector<PostedEvent> released;
  };
  const Row rows[] = {
      {0, {}},                                     // nothing held yet
      {1, {PostedEvent::flagsChanged(vkF13, 0)}},  // Shift down, the arrow fails
      {3, {PostedEvent::keyUp(vkLeftArrow, shift), PostedEvent::flagsChanged(vkF13, 0)}},  // its key-up fails
  };
  for (const Row& row : rows) {
    Fixture f;
    f.poster.arm(100);
    std::vector<PostedEvent> released;
    f.poster.failing = [&](std::int64_t i) { return i == row.failAt; };
    f.poster.beforeEach = [&](std::int64_t i) {
      // Releases are announced with index -1, which keeps them apart from the plan's own events
      // and out of reach of the failing rule.
      if (i == -1) released.push_back({});
    };
    EXPECT_EQ(f.poster.post(wordPlan("ab")),
              PostOutcome::aborted(AbortReason::of(AbortReason::Kind::eventCreationFailed)))
        << row.failAt;
    // For the first row this range is empty and would match anything; the count of -1 calls is
    // what proves that nothing was released.
    const std::vector<PostedEvent> tail(f.poster.recorded.end() - static_cast<std::ptrdiff_t>(row.released.size()),
                                        f.poster.recorded.end());
    EXPECT_EQ(released.size(), row.released.size()) << row.failAt;
    EXPECT_EQ(tail, row.released) << row.failAt;
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "KeyTapCore/CGEventPoster.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"

using namespace morvelt;
using namespace morvelt::keytap;

namespace {

struct Fixture {
  InMemoryClock clock;
  InMemoryKeyEventPoster system{clock};
  std::vector<std::uint64_t> pauses;
  std::unique_ptr<CGEventPoster> poster = CGEventPoster::make(
      system, EventTapLocation::hid, Gaps::defaults(), [] { return std::int32_t{100}; },
      [this](std::uint64_t ns) { pauses.push_back(ns); });
};

}  // namespace

TEST(CGEventPoster, TagsEachEventWithThePartAndARunningSequence) {
  Fixture f;
  ASSERT_TRUE(f.poster);
  f.poster->arm(100);
  const ApplyPlan plan =
      ApplyPlanBuilder::mechanismB("ок", "jr", 64, Gaps::defaults(), InjectionSubsystem::correction, 100).value();
  EXPECT_EQ(f.poster->post(plan), PostOutcome::posted(8));
  const auto posted = f.system.posted();
  ASSERT_EQ(posted.size(), 8u);
  for (std::size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(InjectionTag::subsystemOf(posted[i].event.userData), InjectionSubsystem::correction);
    EXPECT_EQ(InjectionTag::sequenceOf(posted[i].event.userData), i + 1) << "pauses do not advance the sequence";
    EXPECT_EQ(posted[i].location, EventTapLocation::hid);
  }
  EXPECT_EQ(posted[0].event.kind, SyntheticKeyEvent::Kind::flagsChanged);
  EXPECT_EQ(posted[0].event.keyCode, vkF13);
  EXPECT_EQ(posted[6].event.unicode, "ок");
  EXPECT_EQ(posted[6].event.kind, SyntheticKeyEvent::Kind::keyDown);
  EXPECT_EQ(posted[7].event.kind, SyntheticKeyEvent::Kind::keyUp);
  EXPECT_EQ(f.pauses, (std::vector<std::uint64_t>{1'000'000, 1'000'000, 30'000'000, 1'000'000}));
  EXPECT_EQ(f.poster->sequence(), 8u);
}

TEST(CGEventPoster, NeverTypesForbiddenKeysButPostsFlagsOnAnyKey) {
  Fixture f;
  f.poster->arm(100);
  for (std::uint16_t forbidden : std::vector<std::uint16_t>{36, 76, 117, 53}) {
    ApplyPlan plan;
    plan.expectedFrontPID = 100;
    plan.events = {SyntheticEvent::flagsChange(EventFlags::shift), SyntheticEvent::key(forbidden, 0)};
    EXPECT_EQ(f.poster->post(plan), PostOutcome::aborted(AbortReason::of(AbortReason::Kind::eventCreationFailed)));
    const auto posted = f.system.posted();
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.back().event.kind, SyntheticKeyEvent::Kind::flagsChanged) << "Shift is let go";
    EXPECT_EQ(posted.back().event.flags, 0u);
    for (const auto& p : posted) EXPECT_NE(p.event.keyCode, forbidden);
  }
}

TEST(CGEventPoster, NoSourceNoPoster) {
  InMemoryClock clock;
  InMemoryKeyEventPoster system(clock);
  system.refuseSources = true;
  EXPECT_EQ(CGEventPoster::make(system, EventTapLocation::hid, Gaps::defaults(), nullptr), nullptr);
}

TEST(Pacer, ZeroReturnsAtOnceShortPausesSpinLongOnesSleep) {
  using namespace std::chrono;
  auto elapsed = [](std::uint64_t ns) {
    const auto start = steady_clock::now();
    Pacer::wait(ns);
    return duration_cast<nanoseconds>(steady_clock::now() - start).count();
  };
  EXPECT_LT(elapsed(0), 1'000'000);
  EXPECT_GE(elapsed(2'000'000), 2'000'000);
  EXPECT_GE(elapsed(2'000'001), 2'000'000);
  // How each pause is spent: a short one spun (a sleep's wake-up may come late), a longer one
  // slept (spinning would hold a core for it).
  struct Case {
    std::uint64_t ns;
    const char* spent;
  };
  for (const Case c : {Case{0, ""}, Case{1, "spin"}, Case{2'000'000, "spin"}, Case{2'000'001, "sleep"},
                       Case{30'000'000, "sleep"}}) {
    std::string spent;
    std::uint64_t amount = 0;
    Pacer::waitWith(
        c.ns,
        [&](std::uint64_t ns) {
          spent += "spin";
          amount = ns;
        },
        [&](std::uint64_t ns) {
          spent += "sleep";
          amount = ns;
        });
    EXPECT_EQ(spent, c.spent) << c.ns;
    if (!spent.empty()) {
      EXPECT_EQ(amount, c.ns);
    }
  }
  // The two spend the time as they say: a spin on the thread's processor time, a sleep off it.
  const auto cpu = [](const std::function<void()>& run) {
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    return (after.tv_sec - before.tv_sec) * 1'000'000'000LL + (after.tv_nsec - before.tv_nsec);
  };
  // A spin keeps the processor for its whole pause, where a sleep would spend almost none of
  // it: the best of a few tries (another thread may take the processor during one) holds it for
  // at least half the pause.
  long long spun = 0;
  for (int i = 0; i < 20 && spun < 1'000'000; ++i) spun = std::max(spun, cpu([] { Pacer::spin(2'000'000); }));
  EXPECT_GE(spun, 1'000'000);
  EXPECT_LT(cpu([] { Pacer::sleep(20'000'000); }), 5'000'000);
}

TEST(InjectionSelfTest, TheFirstDecisionStands) {
  const std::int64_t probe = InjectionTag{InjectionSubsystem::selfTest, 0}.raw();
  const std::int64_t correction = InjectionTag{InjectionSubsystem::correction, 4}.raw();
  using R = InjectionSelfTest::Result;
  using F = InjectionSelfTest::Failure;
  struct Row {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // (pid, user data)
    bool timeOut;
    std::optional<R> expected;
  };
  const Row rows[] = {
      {"own probe", {{7, 0}, {10, correction}, {10, probe}}, false, R::pass()},
      {"probe from another process", {{8, probe}}, false, R::failed({F::Kind::foreignPID, 8})},
      {"own event without a tag", {{10, 0}, {10, probe}}, false, R::failed({F::Kind::tagLost, 0})},
      {"own correction is ignored", {{10, correction}}, false, std::nullopt},
      {"nothing came back", {}, true, R::failed({F::Kind::neverObserved, 0})},
      {"late probe changes nothing", {}, true, R::failed({F::Kind::neverObserved, 0})},
  };
  for (const Row& row : rows) {
    InjectionSelfTest test(10);
    for (auto [pid, data] : row.seen) test.observe(pid, data);
    if (row.timeOut) test.timedOut();
    test.observe(10, probe);
    if (row.expected) {
      EXPECT_EQ(test.result(), row.expected) << row.what;
    } else {
      EXPECT_EQ(test.result(), R::pass()) << row.what << ": only the later probe decides";
    }
  }
}

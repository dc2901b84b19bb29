// Timers run by the thread that owns them, on a clock.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/TimerList.h"

namespace morvelt {
namespace {

TEST(TimerList, DueTimersRunInOrderAndOneShotsGo) {
  InMemoryClock clock(1'000);
  TimerList timers;
  std::vector<int> ran;
  timers.add(1'300, 0, [&] { ran.push_back(3); });
  timers.add(1'100, 0, [&] { ran.push_back(1); });
  const int cancelled = timers.add(1'200, 0, [&] { ran.push_back(2); });
  timers.remove(cancelled);
  EXPECT_EQ(timers.nextDue(), 1'100u);

  timers.runDue(clock);
  // The clock still stands at 1000, before the earliest due time of 1100.
  EXPECT_TRUE(ran.empty());
  clock.advanceNanoseconds(1'000);
  timers.runDue(clock);
  // At 2000 both remaining timers are due. They run by due time, although 3 was added before 1.
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(timers.size(), 0u);
  EXPECT_EQ(timers.nextDue(), std::nullopt);
}

TEST(TimerList, ARepeatingTimerThatFellBehindFiresOnceAndKeepsItsPace) {
  InMemoryClock clock(0);
  TimerList timers;
  int fired = 0;
  timers.add(100, 100, [&] { ++fired; });
  clock.advanceNanoseconds(1'050);  // ten intervals missed
  timers.runDue(clock);
  EXPECT_EQ(fired, 1);
  // The next time stays on the original grid of hundreds: 1100, not 1150, which counting from the
  // late run at 1050 would give.
  EXPECT_EQ(timers.nextDue(), 1'100u);
}

TEST(TimerList, WorkMayScheduleAndCancelTimers) {
  InMemoryClock clock(0);
  TimerList timers;
  int id = -1;
  bool followUp = false;
  id = timers.add(0, 10, [&] {
    // The timer removes itself while its own work runs, and the work still uses its captures
    // afterwards. The follow-up, due at once, runs within the same runDue call.
    timers.remove(id);
    timers.add(0, 0, [&] { followUp = true; });
  });
  timers.runDue(clock);
  EXPECT_TRUE(followUp);
  EXPECT_EQ(timers.size(), 0u);
}

}  // namespace
}  // namespace morvelt

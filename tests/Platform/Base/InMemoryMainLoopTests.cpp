/*
 * Drives the loop by hand, on a clock that moves only as the loop is advanced or waits, so timer
 * order can be checked exactly.
 */
#include "Platform/Base/InMemoryMainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace morvelt;
using namespace std::chrono_literals;

TEST(InMemoryMainLoop, RunsPostedTasksInOrderAndTimersAtTheirTime) {
  InMemoryMainLoop loop;
  std::string trace;
  loop.post([&] {
    trace += "a";
    // Queued behind "b", which is posted before the loop runs, yet still drained by the same
    // runPending.
    loop.post([&] { trace += "c"; });
  });
  loop.post([&] { trace += "b"; });
  auto late = loop.after(100ms, [&] { trace += "T"; });
  auto cancelled = loop.after(50ms, [&] { trace += "X"; });
  auto tick = loop.every(40ms, [&] { trace += "."; });
  loop.runPending();
  EXPECT_EQ(trace, "abc");
  cancelled.reset();
  // The 40 ms timer fires at 40 and 80; the 100 ms one is still 1 ms away.
  loop.advance(99ms);
  EXPECT_EQ(trace, "abc..");
  loop.advance(1ms);
  EXPECT_EQ(trace, "abc..T");
  tick.reset();
  loop.advance(1000ms);
  EXPECT_EQ(trace, "abc..T");
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(InMemoryMainLoop, RunUntilServesWorkPostedFromOtherThreadsAndStopsAtItsTimeout) {
  InMemoryMainLoop loop;
  bool done = false;
  // A plain bool suffices: the task runs inside runUntil on this thread, not on the worker.
  std::thread worker([&] { loop.post([&] { done = true; }); });
  EXPECT_TRUE(loop.runUntil([&] { return done; }, 2000ms));
  worker.join();
  EXPECT_FALSE(loop.runUntil([] { return false; }, 20ms));
  // A timer within the wait moves the loop's clock instead of waiting for it.
  bool fired = false;
  auto timer = loop.after(500ms, [&] { fired = true; });
  EXPECT_TRUE(loop.runUntil([&] { return fired; }, 1000ms));
  EXPECT_TRUE(loop.isMainThread());
}

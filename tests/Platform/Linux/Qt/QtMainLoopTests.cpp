/*
 * Tests the main loop built on Qt: tasks posted from other threads, one-shot and repeating timers,
 * and runUntil, which serves the loop until a condition holds or its deadline passes. Timers live
 * as long as their handles, and queued work ends with its loop. A condition that is always false
 * is used to keep the loop running for a fixed time, so that unwanted calls would show up.
 */
#include "Platform/Linux/Qt/QtMainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Linux/Qt/QtTestApplication.h"

namespace morvelt::linux_qt {
namespace {

using namespace std::chrono_literals;

class QtMainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qtTestApplication(); }
  QtMainLoop loop;
};

TEST_F(QtMainLoopTest, TasksPostedFromOtherThreadsRunOnTheMainThreadInTheirOrder) {
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  std::thread worker([&] {
    EXPECT_FALSE(loop.isMainThread());
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        if (!loop.isMainThread()) allOnMain = false;
        // The vector needs no lock: only the main thread touches it, as long as the tasks run
        // there.
        order.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_TRUE(loop.isMainThread());
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 100; }, 5s));
  EXPECT_TRUE(allOnMain);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST_F(QtMainLoopTest, OneShotTimerFiresOnceAndItsHandleCancelsIt) {
  int fired = 0;
  int cancelledFired = 0;
  const auto start = std::chrono::steady_clock::now();
  auto kept = loop.after(30ms, [&] { ++fired; });
  auto cancelled = loop.after(10ms, [&] { ++cancelledFired; });
  // Dropped before the loop has run, so the 10 ms timer has had no chance to fire. The later 60 ms
  // run gives it ample time to do so if cancelling failed.
  cancelled.reset();
  ASSERT_TRUE(loop.runUntil([&] { return fired > 0; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  loop.runUntil([] { return false; }, 60ms);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelledFired, 0);
  kept.reset();  // after it fired: nothing left to cancel, and no crash
}

TEST_F(QtMainLoopTest, RepeatingTimerRunsUntilItsHandleIsDropped) {
  int ticks = 0;
  // Declared before the timer is made, because the task captures it by reference in order to drop
  // it.
  Registration handle;
  handle = loop.every(5ms, [&] {
    // Dropping the handle from inside its own task stops it without deleting it mid-signal.
    if (++ticks == 3) handle.reset();
  });
  ASSERT_TRUE(loop.runUntil([&] { return ticks == 3; }, 5s));
  loop.runUntil([] { return false; }, 40ms);
  EXPECT_EQ(ticks, 3);
}

TEST_F(QtMainLoopTest, RunUntilServesPostedWorkAndGivesUpAtTheDeadline) {
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(20ms);
    // The flag is set by a posted task, so the wait succeeds only if runUntil serves the queue
    // while it checks its condition.
    loop.post([&] { finished = true; });
  });
  EXPECT_TRUE(loop.runUntil([&] { return finished.load(); }, 5s));
  worker.join();

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.runUntil([] { return false; }, 50ms));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 50ms);
  EXPECT_LT(waited, 2s);

  // A condition another thread sets without posting anything is seen as well.
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    flag = true;
  });
  EXPECT_TRUE(loop.runUntil([&] { return flag.load(); }, 5s));
  setter.join();
}

TEST_F(QtMainLoopTest, WorkStillQueuedWhenTheLoopGoesIsDropped) {
  bool ran = false;
  Registration outlivesItsLoop;
  {
    QtMainLoop shortLived;
    shortLived.post([&] { ran = true; });
    outlivesItsLoop = shortLived.after(1ms, [&] { ran = true; });
  }
  // The fixture's loop runs on the same thread for longer than the 1 ms timer, so a task or timer
  // that outlived its own loop would get its chance to set the flag.
  loop.runUntil([] { return false; }, 20ms);
  EXPECT_FALSE(ran);
  outlivesItsLoop.reset();  // its timer went with the loop: nothing to stop
}

}  // namespace
}  // namespace morvelt::linux_qt

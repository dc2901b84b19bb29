// Threads nobody waits for count themselves busy while they work, and the process ends through
// exit's teardown only when none works.

#include "Platform/Base/ThreadLedger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace morvelt {
namespace {

using namespace std::chrono_literals;

TEST(ThreadLedger, ADetachedThreadCountsUntilItsWorkReturns) {
  ASSERT_TRUE(ThreadLedger::settle(10s)) << "no thread of another test still works";
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started;
  ASSERT_TRUE(ThreadLedger::detach("ledger.test", [released, &started] {
    started.set_value();
    released.wait();
  }));
  started.get_future().wait();
  EXPECT_EQ(ThreadLedger::busy(), 1U);
  EXPECT_FALSE(ThreadLedger::settle());
  {
    ThreadLedger::Busy alsoBusy;
    EXPECT_EQ(ThreadLedger::busy(), 2U);
  }
  release.set_value();
  EXPECT_TRUE(ThreadLedger::settle(10s));
  EXPECT_EQ(ThreadLedger::busy(), 0U);
}

// Exit's teardown, when it runs, ends the process with status 7 instead.
void teardownSaysSeven() {
  std::atexit([] { std::_Exit(7); });
}

TEST(ThreadLedgerDeathTest, TheProcessEndsThroughExitOnlyWhenNoThreadWorks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        teardownSaysSeven();
        ThreadLedger::endProcess(3);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        teardownSaysSeven();
        std::promise<void> started;
        std::promise<void> never;
        ThreadLedger::detach("ledger.stuck", [&started, &never] {
          started.set_value();
          never.get_future().wait();
        });
        started.get_future().wait();
        ThreadLedger::endProcess(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace morvelt

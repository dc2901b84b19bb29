#include "Platform/Base/TerminationLatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace morvelt {
namespace {

// Each case runs in a child process of its own: the latch holds the process's signals.

[[noreturn]] void raiseThreeHeld() {
  if (!TerminationLatch::hold() || !TerminationLatch::hold()) std::_Exit(2);
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  ::raise(SIGINT);
  const std::vector<int> expected{SIGHUP, SIGTERM, SIGINT};
  const bool inOrder = TerminationLatch::take() == expected;
  const bool none = TerminationLatch::take().empty();
  std::_Exit(inOrder && none && TerminationLatch::first() == SIGHUP ? 0 : 1);
}

TEST(TerminationLatchDeathTest, HeldSignalsEndNothingAndAreTakenInTheirOrder) {
  EXPECT_EXIT(raiseThreeHeld(), ::testing::ExitedWithCode(0), "");
}

// A console mode gives the signals back: one that came while they were held ends the process
// then, by that signal; afterwards a signal ends it as it ends any command.
TEST(TerminationLatchDeathTest, ReleaseEndsTheProcessByASignalThatCameMeanwhile) {
  EXPECT_EXIT(
      {
        TerminationLatch::hold();
        ::raise(SIGTERM);
        TerminationLatch::release();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EXIT(
      {
        TerminationLatch::hold();
        TerminationLatch::release();
        if (TerminationLatch::held()) std::_Exit(2);
        ::raise(SIGINT);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace morvelt

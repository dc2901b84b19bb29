#include "Platform/Base/TerminationLatch.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// As the launcher leaves the process: the three blocked, SIGINT ignored (a shell's background
// job), a signal of each kind already pending. Holding takes them all, SIGINT too, and ends
// nothing.
[[noreturn]] void takeWhatCameWhileBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, number);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  ::signal(SIGINT, SIG_IGN);
  ::raise(SIGINT);
  ::raise(SIGHUP);
  if (!TerminationLatch::hold()) std::_Exit(2);
  sigset_t now;
  ::sigprocmask(SIG_BLOCK, nullptr, &now);
  const bool unblocked = sigismember(&now, SIGTERM) == 0 && sigismember(&now, SIGINT) == 0;
  auto taken = TerminationLatch::take();
  std::sort(taken.begin(), taken.end());
  const std::vector<int> expected{SIGHUP, SIGINT};
  std::_Exit(unblocked && taken == expected ? 0 : 1);
}

TEST(TerminationLatchDeathTest, SignalsThatCameWhileBlockedAreTakenOnceHeldAnIgnoredSigintToo) {
  EXPECT_EXIT(takeWhatCameWhileBlocked(), ::testing::ExitedWithCode(0), "");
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

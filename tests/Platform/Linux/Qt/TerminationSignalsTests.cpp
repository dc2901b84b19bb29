#include "Platform/Linux/Qt/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "Platform/Linux/Qt/QtMainLoop.h"
#include "Platform/Linux/Qt/QtTestApplication.h"

namespace morvelt::linux_qt {
namespace {

using namespace std::chrono_literals;

TEST(TerminationSignalsTest, TermIntAndHupReachTheHandlerOnTheMainLoopAndTheOldHandlersComeBack) {
  test::qtTestApplication();
  QtMainLoop loop;
  std::vector<int> received;
  {
    TerminationSignals termination([&](int number) {
      EXPECT_TRUE(loop.isMainThread());
      received.push_back(number);
    });
    ASSERT_TRUE(termination.installed());
    // Only one instance owns the signals.
    TerminationSignals second([](int) {});
    EXPECT_FALSE(second.installed());

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGHUP), 0);
    // Nothing runs inside the handler itself: the calls come from the loop.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(loop.runUntil([&] { return received.size() == 3; }, 5s));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
  }
  struct sigaction now {};
  for (const int number : {SIGTERM, SIGHUP}) {
    ASSERT_EQ(::sigaction(number, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << number;
  }
}

}  // namespace
}  // namespace morvelt::linux_qt

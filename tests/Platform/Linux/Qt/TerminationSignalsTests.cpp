#include "Platform/Linux/Qt/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "Platform/Base/TerminationLatch.h"
#include "Platform/Linux/Qt/QtMainLoop.h"
#include "Platform/Linux/Qt/QtTestApplication.h"

namespace morvelt::linux_qt {
namespace {

using namespace std::chrono_literals;

// The signals reach the handler on the main loop, never inside the signal handler; once the
// listener is gone they stay held (a signal then ends nothing) and reach the next listener.
TEST(TerminationSignalsTest, TermIntAndHupReachTheHandlerOnTheMainLoopAndStayHeldAfterIt) {
  test::qtTestApplication();
  QtMainLoop loop;
  std::vector<int> received;
  {
    TerminationSignals termination([&](int number) {
      EXPECT_TRUE(loop.isMainThread());
      received.push_back(number);
    });
    ASSERT_TRUE(termination.installed());
    // Only one instance listens.
    TerminationSignals second([](int) {});
    EXPECT_FALSE(second.installed());

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGHUP), 0);
    // Nothing runs inside the handler itself: the calls come from the loop.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(loop.runUntil([&] { return received.size() == 3; }, 5s));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    EXPECT_EQ(TerminationLatch::first(), SIGTERM);
  }
  // No listener: the process lives on, and the signal waits for the next one.
  EXPECT_TRUE(TerminationLatch::held());
  ASSERT_EQ(::raise(SIGHUP), 0);
  received.clear();
  TerminationSignals next([&](int number) { received.push_back(number); });
  ASSERT_TRUE(next.installed());
  ASSERT_TRUE(loop.runUntil([&] { return !received.empty(); }, 5s));
  EXPECT_EQ(received, (std::vector<int>{SIGHUP}));
}

}  // namespace
}  // namespace morvelt::linux_qt

// Run by FatalFailureListenerTests: tests whose helpers fail or skip, each saying on standard
// output how far it got.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

void startNothing() { ASSERT_TRUE(false) << "the helper's set-up failed"; }
void skipEverything() { GTEST_SKIP() << "nothing to test here"; }

class ProbeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    startNothing();
    std::puts("set-up went on");
  }
};

TEST_F(ProbeFixture, BodyAfterAFailedSetUp) { std::puts("body ran"); }

TEST(Probe, HelperFailure) {
  startNothing();
  std::puts("body went on after the helper");
}

TEST(Probe, HelperSkip) {
  skipEverything();
  std::puts("body went on after the skip");
}

TEST(Probe, ExpectFailure) {
  EXPECT_TRUE(false);
  std::puts("went on after EXPECT");
}

TEST(Probe, FailureOnAnotherThread) {
  std::thread(startNothing).join();
  std::puts("went on after the other thread's failure");
}

}  // namespace

// A fatal failure or a skip in a helper ends the whole test (the probe program's tests, run
// here): neither the rest of the set-up nor the body runs, and the failure is printed; an
// EXPECT, or a failure on another thread, lets the test go on as GoogleTest has it.

#include <gtest/gtest.h>

#include "support/Process.h"

namespace morvelt::testing {
namespace {

TEST(FatalFailureListener, AFailedOrSkippingHelperEndsTheTest) {
  const auto run = runProgram(MORVELT_FATAL_FAILURE_PROBE, {"--gtest_color=no"});
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  for (const char* stopped :
       {"set-up went on", "body ran", "body went on after the helper", "body went on after the skip"}) {
    EXPECT_EQ(run.output.find(stopped), std::string::npos) << stopped << "\n" << run.output;
  }
  for (const char* went : {"went on after EXPECT", "went on after the other thread's failure",
                           "the helper's set-up failed", "[  SKIPPED ] Probe.HelperSkip",
                           "[  FAILED  ] ProbeFixture.BodyAfterAFailedSetUp", "[  FAILED  ] Probe.HelperFailure"}) {
    EXPECT_NE(run.output.find(went), std::string::npos) << went << "\n" << run.output;
  }
}

}  // namespace
}  // namespace morvelt::testing

// The built program as a user runs it: console modes print on standard output only and end
// with their status.

#include <gtest/gtest.h>

#include "support/Process.h"

namespace morvelt::app {
namespace {

using morvelt::testing::morveltExecutable;
using morvelt::testing::runProgram;

TEST(ConsoleProgram, TierPrintsTheBuildLabel) {
  const auto run = runProgram(morveltExecutable(), {"--tier"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "Zyn\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ConsoleProgram, AModeNotInThisBuildSaysSoOnOneLine) {
  const auto run = runProgram(morveltExecutable(), {"--chord-probe", "--trials", "3"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "--chord-probe: цей режим у цій збірці ще не реалізовано\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ConsoleProgram, WithoutAnOptionTheMissingApplicationIsReported) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--TIER"}, {"x", "--tier"}}) {
    const auto run = runProgram(morveltExecutable(), args, {{"LANGUAGE", "en"}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("not available in this build"), std::string::npos) << run.errors;
  }
}

}  // namespace
}  // namespace morvelt::app

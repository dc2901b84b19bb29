// The typing robot alone (no program) on a loaded machine: beside twice and four times the cores
// in busy loops, and beside other desktops at work (LoadedDesktop.h), every sentence reaches the
// field as typed, also in the window of a new process started after the last one closed (X gives
// it the closed window's id). Run alone: the load would weigh on any test beside it.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <thread>

#include "support/LoadedDesktop.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"
#include "support/TypingTrial.h"

namespace morvelt::testing {
namespace {

using namespace std::chrono_literals;

// Types held-out sentences with a person's timing, a new window every second sentence; the key
// errors of each.
void typeIntoNewWindows(int sentences) {
  auto options = TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.accessibility = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  desktop.xdotool({"mousemove", "1", "1"});
  auto opened = TestWindowProcess::start(desktop.environment(), {"plain"});
  ASSERT_TRUE(opened) << opened.error();
  auto window = std::move(opened.value());
  auto robot = TypingRobot::start(desktop.display());
  ASSERT_TRUE(robot) << robot.error();
  ASSERT_TRUE(robot.value()->followFocus(window->pid()));
  const auto map = KeyboardMap::threeLanguage();
  ASSERT_NE(map, nullptr);
  std::vector<Sentence> chosen;
  for (const auto& s :
       loadSentences(std::filesystem::path(MORVELT_TEST_FIXTURES) / "typing" / "heldout-sentences.tsv")) {
    if ((s.language == "uk" || s.language == "ru") && static_cast<int>(chosen.size()) < sentences) chosen.push_back(s);
  }
  std::mt19937 random(5);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0 && i % 2 == 0) {
      window.reset();
      auto next = TestWindowProcess::start(desktop.environment(), {"plain"});
      ASSERT_TRUE(next) << next.error();
      window = std::move(next.value());
      ASSERT_TRUE(robot.value()->followFocus(window->pid())) << "the new window never held the core focus";
    }
    const auto keys = map->keysFor(chosen[i]).value_or(std::vector<TypingRobot::Press>{});
    const auto typed = map->typedText(keys);
    const auto trial = typeSentence(*robot.value(), *window, "plain", *map, keys, typed, TypingRobot::Timing::human(),
                                    random, 4s);
    EXPECT_EQ(trial.field, typed + " ") << "sentence " << i;
    EXPECT_EQ(trial.keyErrors, 0) << "sentence " << i;
  }
  std::cout << "the robot was late by " << robot.value()->mostLate().count() / 1000 << " ms at most, "
            << robot.value()->lateEvents() << " events by more than 100 ms\n";
}

class TypingRobotAlone : public ::testing::TestWithParam<int> {};

TEST_P(TypingRobotAlone, LosesNoKeyOfANewWindowBesideBusyLoops) {
  const CpuHogs hogs(GetParam() * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  typeIntoNewWindows(6);
}

INSTANTIATE_TEST_SUITE_P(TimesTheCores, TypingRobotAlone, ::testing::Values(2, 4));

TEST(TypingRobotAloneBesideOtherDesktops, LosesNoKeyOfANewWindow) {
  LoadedDesktopOptions load;
  load.desktops = 4;
  auto loaded = LoadedDesktop::start(load);
  ASSERT_TRUE(loaded) << loaded.error();
  typeIntoNewWindows(6);
}

}  // namespace
}  // namespace morvelt::testing

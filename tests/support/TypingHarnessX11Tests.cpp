// The typing harness on a test desktop: every window manager starts, runs the screen, names an
// application's window active and ends with everything it spawned; every typing target takes
// the robot's keys and reads its field back and empties it without a keyboard.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "support/Eventually.h"
#include "support/FocusTimeline.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"
#include "support/TypingTarget.h"
#include "support/TypingTrial.h"

namespace morvelt::testing {
namespace {

using namespace std::chrono_literals;

class WindowManagers : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(WindowManagers, EachRunsTheScreenNamesAWindowActiveAndEndsWithWhatItSpawned) {
  TestDesktopOptions options;
  options.useWindowManager(GetParam());
  options.sessionBus = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  EXPECT_EQ(desktop.windowManager(), GetParam());
  std::cout << windowManagerName(GetParam()) << " started in " << desktop.windowManagerStartTime().count() << " ms\n";
  auto timeline = FocusTimeline::start(desktop.display());
  ASSERT_TRUE(timeline) << timeline.error();
  auto window = TestWindowProcess::start(desktop.environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  // The window manager names the new window active and gives it the core keyboard's focus.
  std::string active;
  ASSERT_TRUE(eventually(
      [&] {
        active = desktop.activeWindow();
        const auto pid = desktop.xdotool({"getwindowpid", active});
        return !active.empty() && pid.output == std::to_string(window.value()->pid()) + "\n";
      },
      10s))
      << "active: " << active;
  const auto id = static_cast<std::uint32_t>(std::stoul(active));
  // Some name the window active a moment before they give it the focus (fluxbox).
  FocusTimeline::Sample last;
  EXPECT_TRUE(eventually(
      [&] {
        last = timeline.value()->at(std::chrono::steady_clock::now());
        return last.active == id && timeline.value()->focusWithin(last, id);
      },
      10s))
      << "window " << id << ", active " << last.active << " ("
      << desktop.xdotool({"getwindowname", std::to_string(last.active)}).output << "pid "
      << desktop.xdotool({"getwindowpid", std::to_string(last.active)}).output << "), focus " << last.focus << " in "
      << last.focusTopLevel << "; test window pid " << window.value()->pid();
  timeline.value().reset();
  window.value().reset();

  const auto processes = desktop.processes();
  EXPECT_TRUE(desktop.stop());
  for (const auto& r : processes) EXPECT_FALSE(isRunning(r)) << r.name << " " << r.pid;
}

INSTANTIATE_TEST_SUITE_P(Each, WindowManagers, ::testing::ValuesIn(everyWindowManager()),
                         [](const auto& param) { return windowManagerName(param.param); });

class TypingTargets : public ::testing::TestWithParam<TypingApplication> {};

TEST_P(TypingTargets, EachTakesTheRobotsKeysAndIsReadBackAndEmptied) {
  auto options = TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.assistiveTechnologies = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  auto target = TypingTarget::start(GetParam(), desktop);
  ASSERT_TRUE(target) << target.error();
  std::cout << target.value()->name() << " started in " << target.value()->startTime().count() << " ms\n";
  EXPECT_FALSE(target.value()->window().empty());
  auto robot = TypingRobot::start(desktop.display());
  ASSERT_TRUE(robot) << robot.error();
  ASSERT_TRUE(robot.value()->followFocus());
  const auto map = KeyboardMap::threeLanguage();
  ASSERT_NE(map, nullptr);
  // Small letters: Qt 5 reads Shift from the core keyboard's state alone, so a capital typed on
  // another master keyboard comes out small in FeatherPad.
  ASSERT_TRUE(typeText(*robot.value(), *map, "hello world", 30ms));
  EXPECT_TRUE(target.value()->waitForText("hello world", 10s)) << target.value()->text();
  EXPECT_TRUE(target.value()->empty(robot.value().get()));
  EXPECT_EQ(target.value()->text(), "");
  // Without keys, where the field is read over the accessibility bus and takes new text there.
  if (GetParam() != TypingApplication::testWindow && GetParam() != TypingApplication::firefox) {
    ASSERT_TRUE(typeText(*robot.value(), *map, "again", 30ms));
    ASSERT_TRUE(target.value()->waitForText("again", 10s)) << target.value()->text();
    EXPECT_TRUE(target.value()->empty(nullptr)) << target.value()->text();
  }
  robot.value().reset();
  const pid_t pid = target.value()->pid();
  EXPECT_TRUE(target.value()->close());
  EXPECT_NE(::kill(pid, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, TypingTargets, ::testing::ValuesIn(everyTypingApplication()), [](const auto& param) {
  std::string name = typingApplicationName(param.param);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace morvelt::testing

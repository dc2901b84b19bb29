// The typing harness on a test desktop: every window manager starts, runs the screen, names an
// application's window active and ends with everything it spawned; every typing target takes
// the robot's keys and reads its field back and empties it without a keyboard; the cursor probe
// tells a cursor drawn from none.

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/BlankCursor.h"
#include "support/CursorProbe.h"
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
  ASSERT_TRUE(eventually([&] { return timeline.value()->at(std::chrono::steady_clock::now()).active == id; }, 5s));
  EXPECT_TRUE(timeline.value()->focusWithin(timeline.value()->at(std::chrono::steady_clock::now()), id));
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

// Makes a master pointer named "<name> pointer" and moves it to (x, y); with `blankOnRoot`, gives
// it a cursor of no pixels over the root window (as the program's own pointer has).
std::uint16_t makePointer(xcb_connection_t* c, const std::string& name, int x, int y, bool blankOnRoot) {
  (void)TypingRobot::addMasterPair(c, name);
  const std::uint16_t pointer = TypingRobot::deviceNamed(c, name + " pointer");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (blankOnRoot) {
    const xcb_cursor_t cursor = x11::createBlankCursor(c, root);
    xcb_input_xi_change_cursor(c, root, cursor, pointer);
  }
  xcb_input_xi_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, x * 65536, y * 65536, pointer);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return pointer;
}

TEST(CursorProbe, TellsACursorDrawnOverAWindowFromABlankOneOverTheRoot) {
  TestDesktopOptions options;
  options.windowManager = true;
  options.framebufferFile = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  const UniqueCPtr<xcb_connection_t, xcb_disconnect> connection(xcb_connect(desktop.display().c_str(), nullptr));
  ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
  // In the bottom-right corner over the root, with a blank cursor there: nothing drawn.
  ASSERT_NE(makePointer(connection.get(), "probe", 1279, 799, true), 0);
  auto report = CursorProbe::probe(desktop, "probe pointer");
  ASSERT_TRUE(report.found) << report.describe();
  EXPECT_EQ(report.x, 1279);
  EXPECT_EQ(report.y, 799);
  EXPECT_EQ(report.drawnPixels, 0) << report.describe();
  EXPECT_EQ(report.opaquePixels, 0) << report.describe();
  // A window over that corner brings its own cursor: drawn.
  auto xterm = desktop.launch({"xterm", "-geometry", "40x10-0-0"});
  ASSERT_TRUE(xterm) << xterm.error();
  EXPECT_TRUE(eventually(
      [&] {
        report = CursorProbe::probe(desktop, "probe pointer");
        return report.drawnPixels > 0 && report.opaquePixels > 0;
      },
      10s))
      << report.describe();
  EXPECT_FALSE(CursorProbe::probe(desktop, "no such pointer").found);
}

}  // namespace
}  // namespace morvelt::testing

// Holding the user's keys on a headless desktop: a typing robot on a second master keyboard
// stands in for the user's keyboard, the Qt test window takes the keys. While held, the
// robot's keys wait and the program's XTest keys go through; at the release the robot's come,
// in order; a hold the program never releases ends at its limit.

#include <gtest/gtest.h>

#include <thread>

#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyboardHold.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;

TEST(LinuxKeyboardHold, TheUsersKeysWaitWhileTheProgramTypesAndComeAfterInOrder) {
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  auto started = testing::TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto desktop = std::move(started.value());
  auto window = testing::TestWindowProcess::start(desktop->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  LinuxKeyEventPoster::Options posting;
  posting.display = desktop->display();
  LinuxKeyEventPoster poster(posting);
  LinuxKeyboardHold::Options holding;
  holding.display = desktop->display();
  holding.beforeRelease = [&poster] { poster.sync(); };
  LinuxKeyboardHold hold(holding);
  auto robot = testing::TypingRobot::start(desktop->display());
  ASSERT_TRUE(robot) << robot.error();
  ASSERT_TRUE(window.value()->waitForFocus("plain", 5s) || window.value()->focused() == "plain");
  ASSERT_TRUE(robot.value()->followFocus());
  auto tap = [&](std::uint8_t keycode) {
    robot.value()->send(keycode, true);
    robot.value()->send(keycode, false);
    robot.value()->sync();
  };
  tap(38);  // a
  ASSERT_TRUE(window.value()->waitForText("plain", "a", 5s));

  auto held = hold.hold(5'000'000'000);
  ASSERT_TRUE(held.active());
  EXPECT_TRUE(hold.holding());
  tap(56);  // b, held
  tap(54);  // c, held
  auto source = poster.createSource(0);
  ASSERT_TRUE(source);
  EXPECT_TRUE(
      source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0x4B, 0, "xyz", 0}, EventTapLocation::hid));
  EXPECT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 0x4B, 0, "", 0}, EventTapLocation::hid));
  EXPECT_TRUE(window.value()->waitForText("plain", "axyz", 5s)) << "the program's keys go through";
  std::this_thread::sleep_for(150ms);
  window.value()->poll();
  EXPECT_EQ(window.value()->text("plain"), "axyz") << "the user's keys wait";
  held.reset();
  EXPECT_FALSE(hold.holding());
  EXPECT_TRUE(window.value()->waitForText("plain", "axyzbc", 5s)) << "and come after, in order";

  // A hold nobody releases ends at its limit.
  auto forgotten = hold.hold(300'000'000);
  ASSERT_TRUE(forgotten.active());
  tap(40);  // d
  EXPECT_TRUE(window.value()->waitForText("plain", "axyzbcd", 5s));
  EXPECT_EQ(hold.expiredCount(), 1u);
  EXPECT_FALSE(hold.holding());
  forgotten.reset();  // a late release ends nothing newer
  auto next = hold.hold(5'000'000'000);
  EXPECT_TRUE(hold.holding());
}

}  // namespace
}  // namespace morvelt::linux_desktop

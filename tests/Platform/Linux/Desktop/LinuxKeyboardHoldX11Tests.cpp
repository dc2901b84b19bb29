// Holding the user's keys on a headless desktop: a typing robot on a second master keyboard
// stands in for the user's keyboard, the Qt test window takes the keys, and the key tap begins
// the hold on its own thread at a space, as the live tap does at a word's end. Keys the server
// took before the hold reached the window and are counted, exactly those; while held, the
// robot's keys wait and the program's XTest keys go through; at the release the robot's come,
// in order; a hold the program never releases ends at its limit.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kSpace = 65, kShift = 50, kA = 38, kB = 56, kC = 54, kD = 40, kE = 26;
constexpr std::uint16_t kMacSpace = 49;

TEST(LinuxKeyboardHold, TheKeysWaitFromTheSpaceTheHoldBeganAtAndThoseTheServerTookBeforeAreCounted) {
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
  LinuxKeyEventSource::Options listening;
  listening.display = desktop->display();
  listening.beforeRelease = [&poster] { poster.sync(); };
  LinuxKeyEventSource source(listening);
  // The robot comes after the tap: the hold learns of its keyboard from the hierarchy events.
  std::mutex mutex;
  std::shared_ptr<KeyboardHold> held;
  std::atomic<std::uint64_t> limitNS{5'000'000'000};
  std::atomic<std::uint64_t> sinceNS{UINT64_MAX};
  std::atomic<KeyEventTap*> installed{nullptr};
  auto tap = source.createListenOnlyTap(EventType::maskBit(EventType::keyDown) | EventType::maskBit(EventType::keyUp) |
                                            EventType::maskBit(EventType::flagsChanged),
                                        "hold.test", [&](const TapEvent& e) {
                                          if (e.type != EventType::keyDown || e.keyCode != kMacSpace) return;
                                          if (e.sourcePID == static_cast<std::int64_t>(getpid())) return;
                                          std::lock_guard lock(mutex);
                                          if (KeyEventTap* t = installed.load(); t != nullptr && !held) {
                                            held = t->holdKeys(limitNS, sinceNS);
                                          }
                                        });
  ASSERT_NE(tap, nullptr);
  installed = tap.get();
  tap->setEnabled(true);
  auto currentHold = [&] {
    std::lock_guard lock(mutex);
    return held;
  };

  auto robot = testing::TypingRobot::start(desktop->display());
  ASSERT_TRUE(robot) << robot.error();
  ASSERT_TRUE(window.value()->waitForFocus("plain", 5s) || window.value()->focused() == "plain");
  ASSERT_TRUE(robot.value()->followFocus());
  auto type = [&](std::uint8_t keycode) {
    robot.value()->send(keycode, true);
    robot.value()->send(keycode, false);
    robot.value()->sync();
  };
  type(kA);
  ASSERT_TRUE(window.value()->waitForText("plain", "a", 5s));

  // The space, then b and a capital C in one go: the server may take some of them before the tap
  // has asked for the hold (those reach the window, and the hold counts them; Shift, which types
  // nothing, aside) and holds the rest.
  robot.value()->burst({{kSpace, true},
                        {kSpace, false},
                        {kB, true},
                        {kB, false},
                        {kShift, true},
                        {kC, true},
                        {kC, false},
                        {kShift, false}});
  ASSERT_TRUE(testing::eventually([&] { return currentHold() != nullptr; }, 5s));
  auto hold = currentHold();
  const auto slipped = hold->settle(5'000'000'000);
  ASSERT_TRUE(slipped && *slipped >= 0 && *slipped <= 2) << slipped.value_or(-1);
  const std::string letters = "bC";
  const std::string through = "a " + letters.substr(0, static_cast<std::size_t>(*slipped));
  EXPECT_TRUE(window.value()->waitForText("plain", through, 5s)) << "the keys counted reached the window";

  // Keys typed now wait; the program's own go through.
  type(kD);
  auto own = poster.createSource(0);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0x4B, 0, "xyz", 0}, EventTapLocation::hid));
  EXPECT_TRUE(own->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 0x4B, 0, "", 0}, EventTapLocation::hid));
  EXPECT_TRUE(window.value()->waitForText("plain", through + "xyz", 5s)) << "the program's keys go through";
  std::this_thread::sleep_for(150ms);
  window.value()->poll();
  EXPECT_EQ(window.value()->text("plain"), through + "xyz")
      << "the user's keys wait, and only those counted got through";
  EXPECT_TRUE(hold->holding());
  hold->release();
  EXPECT_FALSE(hold->holding());
  EXPECT_TRUE(window.value()->waitForText(
      "plain", through + "xyz" + letters.substr(static_cast<std::size_t>(*slipped)) + "d", 5s))
      << "and come after, in order, capitals still capitals";
  EXPECT_EQ(hold->settle(0), std::nullopt) << "a released hold holds nothing";

  // A hold nobody releases ends at its limit.
  {
    std::lock_guard lock(mutex);
    held.reset();
    limitNS = 300'000'000;
  }
  hold.reset();
  type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return currentHold() != nullptr; }, 5s));
  EXPECT_EQ(currentHold()->settle(5'000'000'000), std::optional<std::int64_t>(0));
  type(kE);
  EXPECT_TRUE(window.value()->waitForText(
      "plain", through + "xyz" + letters.substr(static_cast<std::size_t>(*slipped)) + "d e", 5s));
  EXPECT_FALSE(currentHold()->holding());

  // Typing that needs longer keeps the hold past its limit.
  {
    std::lock_guard lock(mutex);
    held.reset();
  }
  type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return currentHold() != nullptr; }, 5s));
  ASSERT_TRUE(currentHold()->settle(5'000'000'000));
  EXPECT_TRUE(currentHold()->keep(2'000'000'000));
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(currentHold()->holding()) << "kept beyond the 300 ms limit";
  currentHold()->release();
  EXPECT_FALSE(currentHold()->keep(1'000'000'000)) << "a released hold is kept no more";

  // A key typed through the keyboard the program types through (xdotool, a remote desktop)
  // cannot be held: a word it typed into gets a hold that never settles.
  {
    std::lock_guard lock(mutex);
    held.reset();
    sinceNS = 0;
  }
  ASSERT_EQ(desktop->xdotool({"key", "f"}).exitStatus, 0);
  type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return currentHold() != nullptr; }, 5s));
  EXPECT_EQ(currentHold()->settle(1'000'000'000), std::nullopt);
  EXPECT_FALSE(currentHold()->holding());
  EXPECT_TRUE(window.value()->waitForText(
      "plain", through + "xyz" + letters.substr(static_cast<std::size_t>(*slipped)) + "d e f ", 5s));
}

}  // namespace
}  // namespace morvelt::linux_desktop

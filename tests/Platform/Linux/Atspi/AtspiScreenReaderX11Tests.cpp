// The screen-reader flag of the accessibility bus, followed as a screen reader raises and
// lowers it (on a private session bus).

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Linux/Atspi/AtspiScreenReaderStatus.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"

namespace morvelt::atspi {
namespace {

using namespace std::chrono_literals;

TEST(AtspiScreenReaderX11, FollowsTheAccessibilityBusFlag) {
  testing::TestDesktopOptions options;
  options.display = false;
  options.accessibility = true;
  options.exportEnvironment = true;
  auto desktop = testing::TestDesktop::start(options);
  ASSERT_TRUE(desktop) << desktop.error();
  auto setFlag = [&](bool on) {
    return testing::runProgram("/usr/bin/dbus-send",
                               {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                "string:ScreenReaderEnabled", on ? "variant:boolean:true" : "variant:boolean:false"},
                               desktop.value()->environment())
               .exitStatus == 0;
  };
  ASSERT_TRUE(setFlag(false));
  auto status = AtspiScreenReaderStatus::start();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->isRunning());
  std::atomic<int> changes{0};
  auto watch = status->observe([&] { ++changes; });
  ASSERT_TRUE(setFlag(true));
  EXPECT_TRUE(testing::eventually([&] { return status->isRunning(); }));
  EXPECT_EQ(changes.load(), 1);
  ASSERT_TRUE(setFlag(false));
  EXPECT_TRUE(testing::eventually([&] { return !status->isRunning(); }));
  EXPECT_EQ(changes.load(), 2);
}

TEST(AtspiScreenReaderStatus, WithoutASessionBusNoScreenReaderRuns) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string keep = saved != nullptr ? saved : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  auto status = AtspiScreenReaderStatus::start(200);
  if (saved != nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->isRunning());
}

}  // namespace
}  // namespace morvelt::atspi

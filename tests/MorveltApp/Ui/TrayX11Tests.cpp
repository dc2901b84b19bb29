// The tray on a headless desktop with a tray host (trayer): the icon docks, its menu opens on
// the right and on the left button, a row chosen from the keyboard runs and rebuilds the menu.
// With MORVELT_SCREENSHOT_DIR set, the real program's menu is also photographed in English and
// Ukrainian (tray-menu-en.png, tray-menu-uk.png).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "TrayDesktopTest.h"
#include "support/Eventually.h"
#include "support/FileText.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::EnvironmentChanges;
using testing::TestDesktop;
using testing::TestDesktopOptions;

using Icon = ScreenBox;

class TrayX11Test : public TrayDesktopTest {
 protected:
  void SetUp() override { startDesktop(TestDesktopOptions{}); }

  std::size_t visibleWindows(pid_t pid) const {
    const auto found = run("/usr/bin/xdotool", {"search", "--onlyvisible", "--pid", std::to_string(pid)}).output;
    return static_cast<std::size_t>(std::count(found.begin(), found.end(), '\n'));
  }

  void screenshot(const std::string& name) const {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    const std::string raw = (desktop_->home() / "screen.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const auto converted = run("/usr/bin/convert",
                               {raw, "-crop", "520x320+760+0", "+repage", std::string(folder) + "/" + name});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
  }
};

TEST_F(TrayX11Test, TheIconDocksAndItsMenuOpensAndRuns) {
  const int out = start({MORVELT_TRAY_FIXTURE});
  ASSERT_GE(out, 0);
  // The place the icon tells comes to be where the window tree shows it, in the tray host.
  const auto docked = awaitDocked(out, "morvelt_tray_fixture");
  ASSERT_TRUE(docked) << "the icon never docked where it says";
  const Icon icon = *docked;
  EXPECT_GT(icon.width, 0);
  EXPECT_LT(icon.y, 24);  // in the panel along the top edge

  ASSERT_EQ(desktop_->xdotool({"mousemove", icon.centreX(), icon.centreY(), "click", "3"}).exitStatus, 0);
  ASSERT_TRUE(awaitLine(out, "menu shown"));
  // Down to the first row that can be chosen, then the next: "Pause for 15 min".
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(desktop_->xdotool({"key", "Down", "Down", "Return"}).exitStatus, 0);
  ASSERT_TRUE(awaitLine(out, "chose pause"));
  EXPECT_TRUE(awaitLine(out, "icon pause.circle"));

  // The left button opens the same, rebuilt menu.
  ASSERT_EQ(desktop_->xdotool({"mousemove", icon.centreX(), icon.centreY(), "click", "1"}).exitStatus, 0);
  ASSERT_TRUE(awaitLine(out, "menu shown"));
  std::this_thread::sleep_for(300ms);
  screenshot("tray-rows-paused.png");
  ASSERT_EQ(desktop_->xdotool({"key", "Down", "Down", "Return"}).exitStatus, 0);
  EXPECT_TRUE(awaitLine(out, "chose resume"));
}

TEST_F(TrayX11Test, TheProgramsMenuInEnglishAndUkrainian) {
  // A user who has been through the first-run window: the menu is the only window asked for.
  const auto config = desktop_->home() / ".config" / "morvelt";
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json") << R"({"onboarding.v1": true})";
  for (const std::string language : {"en", "uk"}) {
    const auto log = desktop_->home() / ("morvelt-" + language + ".log");
    const EnvironmentChanges env = {{"LANG", std::string("C.UTF-8")},
                                    {"LANGUAGE", language},
                                    {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                                    {"MORVELT_LOG_FILE", log.string()}};
    const int out = start({testing::morveltExecutable().string()}, env);
    ASSERT_GE(out, 0);
    const auto program = children_.back();
    std::optional<Icon> icon;
    ASSERT_TRUE(testing::eventually([&] { return (icon = dockedIcon("morvelt")).has_value(); }, 15s));
    // The menu answers once launching is over.
    ASSERT_TRUE(testing::eventually(
        [&] {
          return std::filesystem::exists(log) && testing::fileText(log).find("app.launched") != std::string::npos;
        },
        30s));
    const auto before = visibleWindows(program.pid);
    ASSERT_EQ(desktop_->xdotool({"mousemove", icon->centreX(), icon->centreY(), "click", "3"}).exitStatus, 0);
    EXPECT_TRUE(testing::eventually([&] { return visibleWindows(program.pid) > before; }, 5s)) << language;
    std::this_thread::sleep_for(300ms);
    screenshot("tray-menu-" + language + ".png");
    desktop_->xdotool({"key", "Escape"});
    testing::terminate(children_.back());
    children_.pop_back();
    // The next copy's icon is found only once the tray has let go of this one.
    ASSERT_TRUE(testing::eventually([&] { return !dockedIcon("morvelt").has_value(); }, 10s));
  }
}

}  // namespace
}  // namespace morvelt::ui

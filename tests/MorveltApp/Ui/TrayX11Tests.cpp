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

  // Presses Down in the fixture's open menu until `row` is the highlighted one, as it tells
  // ("hovered <row>"). The menu takes the keyboard a moment after it opens, late on a busy
  // desktop: a key that came before is lost and pressed again, and the way down wraps round.
  bool keyDownTo(int out, const std::string& row) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (desktop_->xdotool({"key", "Down"}).exitStatus != 0) return false;
      auto last = awaitLine(out, "hovered ", 3s);
      // The rows the keys went to meanwhile are told too; the last of them is the one lit.
      while (last) {
        const auto later = awaitLine(out, "hovered ", 500ms);
        if (!later) break;
        last = later;
      }
      if (last && *last == "hovered " + row) return true;
    }
    ADD_FAILURE() << "the menu did not come to " << row;
    return false;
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
  ASSERT_TRUE(keyDownTo(out, "Pause for 15 min"));
  ASSERT_EQ(desktop_->xdotool({"key", "Return"}).exitStatus, 0);
  ASSERT_TRUE(awaitLine(out, "chose pause"));
  EXPECT_TRUE(awaitLine(out, "icon pause.circle"));

  // The left button opens the same, rebuilt menu.
  ASSERT_EQ(desktop_->xdotool({"mousemove", icon.centreX(), icon.centreY(), "click", "1"}).exitStatus, 0);
  ASSERT_TRUE(awaitLine(out, "menu shown"));
  ASSERT_TRUE(keyDownTo(out, "Resume (15 min left)"));
  screenshot("tray-rows-paused.png");
  ASSERT_EQ(desktop_->xdotool({"key", "Return"}).exitStatus, 0);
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

// Owns the session bus names given on its command line and takes every call to them without
// ever answering: an accessibility bus launcher or a keyring that hangs.
constexpr const char* hangingOwner = R"(
import sys
from gi.repository import Gio, GLib
pending = []
xml = """<node>
<interface name="org.a11y.Bus"><method name="GetAddress"><arg type="s" direction="out"/></method></interface>
<interface name="org.freedesktop.DBus.Properties"><method name="Get"><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="v" direction="out"/></method></interface>
<interface name="org.freedesktop.Secret.Service"><method name="OpenSession"><arg type="s" direction="in"/>
<arg type="v" direction="in"/><arg type="v" direction="out"/><arg type="o" direction="out"/></method></interface>
</node>"""
node = Gio.DBusNodeInfo.new_for_xml(xml)
def on_bus(connection, name):
    for path, interface in (("/org/a11y/bus", 0), ("/org/a11y/bus", 1), ("/org/freedesktop/secrets", 2)):
        connection.register_object(path, node.interfaces[interface], lambda *args: pending.append(args[-1]), None, None)
for index, name in enumerate(sys.argv[1:]):
    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus if index == 0 else None, None, None)
GLib.MainLoop().run()
)";

class TrayOnAHangingBusX11Test : public TrayX11Test {
 protected:
  void SetUp() override {
    TestDesktopOptions options;
    options.sessionBus = true;
    startDesktop(options);
  }
  bool owned(const std::string& name) const {
    return run("/usr/bin/dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                      "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name})
               .output.find("boolean true") != std::string::npos;
  }
};

// The accessibility bus launcher and the keyring own their names on the session bus but never
// answer (a busy machine's, or hung): the program starts, docks and opens its menu all the same,
// as nothing on its user-interface thread waits for either.
TEST_F(TrayOnAHangingBusX11Test, TheMenuOpensWhileTheAccessibilityBusAndTheKeyringNeverAnswer) {
  ASSERT_GE(start({"/usr/bin/python3", "-c", hangingOwner, "org.a11y.Bus", "org.freedesktop.secrets"}), 0);
  ASSERT_TRUE(testing::eventually([&] { return owned("org.a11y.Bus") && owned("org.freedesktop.secrets"); }, 10s));
  const auto config = desktop_->home() / ".config" / "morvelt";
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json") << R"({"onboarding.v1": true})";
  const auto log = desktop_->home() / "morvelt.log";
  ASSERT_GE(start({testing::morveltExecutable().string()}, {{"LANG", std::string("C.UTF-8")},
                                                            {"LANGUAGE", std::string("en")},
                                                            {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                                                            {"MORVELT_LOG_FILE", log.string()}}),
            0);
  const auto program = children_.back();
  std::optional<Icon> icon;
  ASSERT_TRUE(testing::eventually([&] { return (icon = dockedIcon("morvelt")).has_value(); }, 15s))
      << testing::fileText(log);
  ASSERT_TRUE(
      testing::eventually([&] { return testing::fileText(log).find("app.launched") != std::string::npos; }, 30s));
  const auto before = visibleWindows(program.pid);
  ASSERT_EQ(desktop_->xdotool({"mousemove", icon->centreX(), icon->centreY(), "click", "3"}).exitStatus, 0);
  EXPECT_TRUE(testing::eventually([&] { return visibleWindows(program.pid) > before; }, 5s)) << testing::fileText(log);
  desktop_->xdotool({"key", "Escape"});
}

}  // namespace
}  // namespace morvelt::ui

// The status menu and the first-run window on a headless desktop with a tray host (trayer).
// The menu of the application object over in-memory facilities (every section filled): its
// rows in English and Ukrainian, its submenus, the front application excluded and correction
// paused from the menu. The program itself on a fresh profile: the first-run window shown once,
// its choices stored as they are made, its demonstration corrected by the engine. With
// MORVELT_SCREENSHOT_DIR set, pictures of each.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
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

using Box = ScreenBox;

Box parseBox(const std::string& text) {
  Box box;
  std::istringstream(text) >> box.x >> box.y >> box.width >> box.height;
  return box;
}

// What the fixture said about an open menu: its box and its rows by title.
struct OpenMenu {
  Box menu;
  std::vector<std::string> titles;
  std::map<std::string, Box> rows;
  bool excluded = false;
};

class StatusMenuX11Test : public TrayDesktopTest {
 protected:
  void startDesktop(bool tray, bool accessibility) {
    TestDesktopOptions options = TestDesktopOptions::threeLanguageKeyboard();
    options.accessibility = accessibility;
    // With a session bus the program asks the keyring for its database key: an unlocked one
    // answers without a prompt that would take the keyboard.
    if (accessibility) options.keyringPassword = "test";
    TrayDesktopTest::startDesktop(options, tray);
  }

  // Opens the fixture's menu from its icon and reads what it reports.
  std::optional<OpenMenu> openMenu(int out, const Box& icon) {
    if (desktop_->xdotool({"mousemove", icon.centreX(), icon.centreY(), "click", "3"}).exitStatus != 0) return {};
    const auto menu = awaitLine(out, "menu ");
    if (!menu) return std::nullopt;
    OpenMenu open;
    open.menu = parseBox(menu->substr(5));
    for (;;) {
      const auto line = testing::readLine(out, 5s);
      if (!line) return std::nullopt;
      if (line->rfind("excluded ", 0) == 0) {
        open.excluded = line->back() == '1';
        return open;
      }
      if (line->rfind("row ", 0) != 0) continue;
      std::istringstream fields(line->substr(4));
      Box box;
      fields >> box.x >> box.y >> box.width >> box.height;
      std::string title;
      std::getline(fields, title);
      if (!title.empty() && title.front() == ' ') title.erase(0, 1);
      open.titles.push_back(title);
      open.rows.emplace(title, box);
    }
  }

  void choose(const OpenMenu& open, const std::string& title) {
    const auto& row = open.rows.at(title);
    ASSERT_EQ(desktop_->xdotool({"mousemove", row.centreX(), row.centreY()}).exitStatus, 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(desktop_->xdotool({"click", "1"}).exitStatus, 0);
  }

  // A picture of the screen cut to `box` (grown by `left` to the left, where submenus open).
  void screenshot(const std::string& name, const Box& box, int left = 0) const {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    const std::string raw = (desktop_->home() / "screen.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const int x = std::max(0, box.x - left - 4);
    const int y = std::max(0, box.y - 4);
    // A submenu may reach below the menu: down to the screen's edge then.
    const int height = left > 0 ? 800 - y : box.height + 8;
    const std::string crop = std::to_string(box.width + (box.x - x) + 8) + "x" + std::to_string(height) + "+" +
                             std::to_string(x) + "+" + std::to_string(y);
    const auto converted = run("/usr/bin/convert", {raw, "-crop", crop, "+repage", std::string(folder) + "/" + name});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
  }

  // Starts the fixture and waits until its icon docked and its rules are in.
  std::optional<Box> startFixture(const std::string& language, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), MORVELT_STATUS_MENU_FIXTURE);
    out_ = start(arguments, {{"LANG", std::string("C.UTF-8")}, {"LANGUAGE", language}});
    if (out_ < 0) return std::nullopt;
    // "docked" and "ready" come in either order.
    bool ready = false;
    const auto icon = awaitDocked(out_, "morvelt_status_menu_fixture", [&](const std::string& line) {
      if (line == "ready") ready = true;
    });
    if (!icon) return std::nullopt;
    if (!ready && !awaitLine(out_, "ready")) return std::nullopt;
    return icon;
  }

  int out_ = -1;
};

TEST_F(StatusMenuX11Test, EverySectionInEnglishAndUkrainianWithItsSubmenus) {
  startDesktop(true, false);
  struct Language {
    std::string code;
    std::vector<std::string> rows;
    std::string eagerness, exceptions, item;
  };
  const Language languages[] = {
      {"en",
       {"Correct in “Text Editor”", "⚠︎ Correction is not working", "Pause for 15 min", "Show History…",
        "Start the queue", "image 48 KB", "copied from Text Editor", "Clear History…", "Eagerness", "Exceptions (4)",
        "App Rules…", "Settings…"},
       "Eagerness",
       "Exceptions (4)",
       "Meeting moved to Thursday, 10:30, room 4"},
      {"uk",
       {"Виправляти в «Text Editor»", "⚠︎ Виправлення не працює", "Призупинити на 15 хв",
        "Показати історію…", "Очистити історію…", "Завзятість", "Винятки (4)", "Правила застосунків…", "Налаштування…"},
       "Завзятість",
       "Винятки (4)",
       "Meeting moved to Thursday, 10:30, room 4"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code);
    const auto icon = startFixture(language.code);
    ASSERT_TRUE(icon) << "the fixture did not come up";
    auto open = openMenu(out_, *icon);
    ASSERT_TRUE(open);
    for (const auto& row : language.rows) {
      EXPECT_TRUE(std::ranges::count(open->titles, row) == 1) << row;
    }
    // The menu fits the screen: no row is scrolled away.
    EXPECT_LE(open->menu.y + open->menu.height, 800);
    std::this_thread::sleep_for(300ms);
    screenshot("status-menu-" + language.code + ".png", open->menu);
    for (const auto& [row, name] :
         std::vector<std::pair<std::string, std::string>>{{language.eagerness, "eagerness"},
                                                          {language.exceptions, "exceptions"},
                                                          {language.item, "item-alternates"}}) {
      ASSERT_TRUE(open->rows.contains(row)) << row;
      const auto& box = open->rows.at(row);
      ASSERT_EQ(desktop_->xdotool({"mousemove", box.centreX(), box.centreY()}).exitStatus, 0);
      std::this_thread::sleep_for(700ms);
      screenshot(name + "-" + language.code + ".png", open->menu, 520);
    }
    desktop_->xdotool({"key", "Escape"});
    desktop_->xdotool({"key", "Escape"});
    testing::terminate(children_.back());
    children_.pop_back();
  }
}

TEST_F(StatusMenuX11Test, ExcludingTheFrontApplicationAndPausingFromTheMenu) {
  startDesktop(true, false);
  const auto icon = startFixture("en");
  ASSERT_TRUE(icon);
  auto open = openMenu(out_, *icon);
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->excluded);
  std::this_thread::sleep_for(300ms);
  choose(*open, "Correct in “Text Editor”");
  std::this_thread::sleep_for(300ms);
  open = openMenu(out_, *icon);
  ASSERT_TRUE(open);
  // The tap now reads the application as excluded, and the menu counts it.
  EXPECT_TRUE(open->excluded);
  EXPECT_TRUE(open->rows.contains("applications excluded: 1"));
  EXPECT_TRUE(open->rows.contains("not correcting in Text Editor"));
  std::this_thread::sleep_for(300ms);
  screenshot("excluded-en.png", open->menu);

  choose(*open, "Pause for 15 min");
  std::this_thread::sleep_for(300ms);
  open = openMenu(out_, *icon);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->rows.contains("Resume (15 min left)"));
  EXPECT_TRUE(open->rows.contains("paused for 15 min — Ctrl+Alt+K still works"));
  std::this_thread::sleep_for(300ms);
  screenshot("paused-en.png", open->menu);
  desktop_->xdotool({"key", "Escape"});
}

TEST_F(StatusMenuX11Test, AnOpenPasteQueue) {
  startDesktop(true, false);
  const auto icon = startFixture("en", {"--queue"});
  ASSERT_TRUE(icon);
  std::optional<OpenMenu> open;
  // The excerpts arrive after the queue's first rebuild.
  ASSERT_TRUE(testing::eventually(
      [&] {
        open = openMenu(out_, *icon);
        if (open && open->rows.contains("▸ Привіт! Надсилаю звіт за квартал, перегл…")) return true;
        desktop_->xdotool({"key", "Escape"});
        std::this_thread::sleep_for(300ms);
        return false;
      },
      10s));
  for (const char* row : {"Queue · 1 of 3", "✓ https://example.org/reports/2024/quarter…",
                          "git rebase --interactive origin/main", "Skip the next", "Finish the queue"}) {
    EXPECT_TRUE(open->rows.contains(row)) << row;
  }
  std::this_thread::sleep_for(300ms);
  screenshot("queue-en.png", open->menu);
  desktop_->xdotool({"key", "Escape"});
}

class FirstRunX11Test : public StatusMenuX11Test {
 protected:
  // The first-run window's id, once it shows.
  std::optional<std::string> firstRunWindow() const {
    std::optional<std::string> id;
    testing::eventually(
        [&] {
          const auto found = run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", window_});
          if (found.exitStatus != 0 || found.output.empty()) return false;
          id = found.output.substr(0, found.output.find('\n'));
          return true;
        },
        20s);
    return id;
  }
  void windowShot(const std::string& id, const std::string& name) const {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    const std::string raw = (desktop_->home() / "window.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-id", id, "-silent", "-out", raw}).exitStatus, 0);
    EXPECT_EQ(run("/usr/bin/convert", {raw, std::string(folder) + "/" + name}).exitStatus, 0);
  }
  [[nodiscard]] std::string settingsText() const {
    const auto path = desktop_->home() / ".config" / "morvelt" / "settings.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every name on the accessibility bus, one per line.
  [[nodiscard]] std::string accessibleNames() const {
    const std::string script = R"(
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def walk(node, depth):
    if node is None or depth > 14:
        return
    name = node.get_name()
    if name:
        print(name)
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)
walk(Atspi.get_desktop(0), 0)
)";
    return run("/usr/bin/python3", {"-c", script}).output;
  }

  // Runs the first action (a click) of the control with this role and name over the
  // accessibility bus; whether one was found.
  bool press(const std::string& role, const std::string& name) const {
    const std::string script = R"(
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def find(node, depth):
    if node is None or depth > 14:
        return None
    if node.get_role_name() == sys.argv[1] and node.get_name() == sys.argv[2]:
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), depth + 1)
        if found is not None:
            return found
    return None
found = find(Atspi.get_desktop(0), 0)
if found is None:
    sys.exit(1)
found.do_action(0)
)";
    return run("/usr/bin/python3", {"-c", script, role, name}).exitStatus == 0;
  }

  std::string window_ = "Getting started with Morvelt";
  EnvironmentChanges program_ = {{"LANG", std::string("C.UTF-8")},
                                 {"LANGUAGE", std::string("en")},
                                 {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
                                 {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")}};
};

TEST_F(FirstRunX11Test, AFreshProfileAnswersTheFirstRunWindowOnce) {
  startDesktop(false, true);
  ASSERT_GE(start({testing::morveltExecutable().string()}, program_), 0);
  const auto window = firstRunWindow();
  ASSERT_TRUE(window) << "no first-run window";
  ASSERT_EQ(desktop_->xdotool({"windowactivate", "--sync", *window}).exitStatus, 0);
  std::this_thread::sleep_for(400ms);
  windowShot(*window, "first-run-modules-en.png");

  // "Layout": stored at once.
  ASSERT_TRUE(testing::eventually([&] { return press("radio button", "Layout"); }, 10s));
  ASSERT_TRUE(testing::eventually(
      [&] { return std::regex_search(settingsText(), std::regex("\"modules\\.v1\"\\s*:\\s*1")); }, 5s))
      << settingsText();
  ASSERT_TRUE(press("push button", "Next"));
  std::this_thread::sleep_for(400ms);

  // The demonstration: typed with the English layout, corrected by the engine.
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "60", "ghbdsn"}).exitStatus, 0);
  EXPECT_TRUE(testing::eventually([&] { return accessibleNames().find("привіт") != std::string::npos; }, 15s))
      << accessibleNames();
  windowShot(*window, "first-run-demo-en.png");

  // On to the shortcuts of the layout module, then the closing page and "Done".
  ASSERT_TRUE(press("push button", "Next"));
  std::this_thread::sleep_for(400ms);
  windowShot(*window, "first-run-shortcuts-en.png");
  const auto names = accessibleNames();
  EXPECT_NE(names.find("Correct the layout"), std::string::npos);
  EXPECT_EQ(names.find("Paste the next in the queue"), std::string::npos);
  ASSERT_TRUE(press("push button", "Next"));
  std::this_thread::sleep_for(400ms);
  windowShot(*window, "first-run-done-en.png");
  ASSERT_TRUE(press("push button", "Done"));
  EXPECT_TRUE(testing::eventually(
      [&] {
        return run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", window_}).output.empty();
      },
      5s));
  EXPECT_TRUE(testing::eventually(
      [&] { return std::regex_search(settingsText(), std::regex("\"onboarding\\.v1\"\\s*:\\s*true")); }, 5s))
      << settingsText();

  // The next start shows nothing.
  testing::terminate(children_.back());
  children_.pop_back();
  ASSERT_GE(start({testing::morveltExecutable().string()}, program_), 0);
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", window_}).output.empty());

  // Starting it again while it runs shows its settings.
  EnvironmentChanges again = desktop_->environment();
  again.insert(again.end(), program_.begin(), program_.end());
  EXPECT_EQ(testing::runProgram(testing::morveltExecutable(), {}, again, 20s).exitStatus, 0);
  EXPECT_TRUE(testing::eventually(
      [&] {
        return !run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Morvelt Settings"}).output.empty();
      },
      10s));
}

TEST_F(FirstRunX11Test, TheFirstRunWindowInUkrainian) {
  startDesktop(false, false);
  window_ = "Початок роботи з Morvelt";
  program_[1] = {"LANGUAGE", std::string("uk")};
  ASSERT_GE(start({testing::morveltExecutable().string()}, program_), 0);
  const auto window = firstRunWindow();
  ASSERT_TRUE(window) << "no first-run window";
  ASSERT_EQ(desktop_->xdotool({"windowactivate", "--sync", *window}).exitStatus, 0);
  std::this_thread::sleep_for(400ms);
  windowShot(*window, "first-run-modules-uk.png");
  ASSERT_EQ(desktop_->xdotool({"key", "space"}).exitStatus, 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "60", "ghbdsn"}).exitStatus, 0);
  std::this_thread::sleep_for(1500ms);
  windowShot(*window, "first-run-demo-uk.png");
}

}  // namespace
}  // namespace morvelt::ui

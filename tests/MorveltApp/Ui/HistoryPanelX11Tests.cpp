// The clipboard history panel of the running program on a headless desktop (three keyboard
// layouts, openbox, the accessibility bus, an unlocked keyring), driven with xdotool and XTest:
// copies made in the Qt test window, then the panel's hot key opens the panel under the pointer
// and in front, typing searches, Return pastes into the field that was active before, Ctrl+Return
// pastes plain text, a deletion, marks queued by the paste-next chord, the queue view, and the
// keyboard help reached by the key's position with the Ukrainian layout active.

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "ProgramDesktopTest.h"
#include "support/ClipboardClient.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::EnvironmentChanges;

// X keycodes of the keys the test presses by position (evdev code + 8).
constexpr std::uint8_t kControl = 37, kShift = 50, kSuper = 133, kV = 55, kSlash = 61, kEscape = 9, kReturn = 36;

class HistoryPanelX11 : public ProgramDesktopTest {
 protected:
  void SetUp() override { startDesktop({"plain"}, false); }

  // Starts the program for a user who has been through the first-run window; the history
  // runs once its first sweep is logged. Its web browser is the test desktop's stand-in. The
  // user sets no variable for Qt: the program sets its own.
  void startMorvelt() {
    desktop_->xdotool({"mousemove", "640", "400"});
    launchMorvelt(programEnvironment(language_, {{"GSETTINGS_BACKEND", std::string("keyfile")},
                                                 {"QT_QPA_PLATFORM", std::nullopt},
                                                 {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::nullopt}}),
                  "clipboard.swept");
    // The panel's chord is the program's once another client can no longer grab it.
    ASSERT_TRUE(testing::eventually([&] { return !panelChordFree(); }, 20s)) << log();
  }
  // Whether another client can take Shift+Super+V now.
  [[nodiscard]] bool panelChordFree() const {
    auto other = x11::X11Connection::open(desktop_->display());
    if (!other) return false;
    xcb_connection_t* c = other->get();
    constexpr std::uint16_t mods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    const bool free = !makeUniqueCPtr(xcb_request_check(
        c, xcb_grab_key_checked(c, 1, other->root(), mods, kV, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (free) {
      xcb_ungrab_key(c, kV, other->root(), mods);
      awaitServer(c);
    }
    return free;
  }
  // Waits until the server has handled what was sent.
  static void awaitServer(xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

  bool type(const std::string& text) { return desktop_->xdotool({"type", "--delay", "30", text}).exitStatus == 0; }
  // Keys by X keycode through XTest, pressed in order and let go in reverse: the layout's
  // group stays as it is (xdotool would switch to a group that has the key's symbol).
  void chord(std::initializer_list<std::uint8_t> keys) {
    if (!xtest_) xtest_ = x11::X11Connection::open(desktop_->display());
    ASSERT_TRUE(xtest_);
    xcb_connection_t* c = xtest_->get();
    for (const auto k : keys) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
      xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::this_thread::sleep_for(150ms);
  }
  // Copies a text in the test window (typed, selected, Ctrl+C) and waits out a capture poll.
  void copy(const std::string& text) {
    clear();
    ASSERT_TRUE(type(text));
    ASSERT_TRUE(window_->waitForText("plain", text, 5s));
    key("ctrl+a");
    key("ctrl+c");
    std::this_thread::sleep_for(900ms);
  }
  void clear() {
    key("ctrl+a");
    key("BackSpace");
    ASSERT_TRUE(window_->waitForText("plain", "", 5s));
  }
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout = 8s) {
    if (window_->waitForText("plain", text, timeout)) return true;
    ADD_FAILURE() << "the field holds [" << window_->text("plain") << "]\n" << log();
    return false;
  }

  // The panel's window while it shows.
  [[nodiscard]] std::optional<std::string> panelWindow() const {
    const auto found = run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Morvelt clipboard history"});
    std::istringstream lines(found.output);
    std::string id;
    if (std::getline(lines, id) && !id.empty()) return id;
    return std::nullopt;
  }
  bool panelShows(bool shows = true) {
    return testing::eventually([&] { return panelWindow().has_value() == shows; }, 5s);
  }
  [[nodiscard]] std::string activeWindowName() const {
    return run("/usr/bin/xdotool", {"getactivewindow", "getwindowname"}).output;
  }
  struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
  };
  [[nodiscard]] Geometry geometry(const std::string& id) const {
    const auto out = run("/usr/bin/xwininfo", {"-id", id}).output;
    auto number = [&](const std::string& label) {
      const auto at = out.find(label);
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
  }
  // Opens the panel with its hot key (Shift+Super+V) and waits until it shows, active, with
  // rows when the history has any.
  void openPanel(bool withRows = true) {
    chord({kShift, kSuper, kV});
    ASSERT_TRUE(panelShows()) << log();
    ASSERT_TRUE(testing::eventually([&] { return activeWindowName().find("Morvelt clipboard history") == 0; }, 3s))
        << activeWindowName();
    // Its rows, which a busy desktop may show a while after the window.
    if (withRows) {
      ASSERT_TRUE(testing::eventually([&] { return !accessibleRows().empty(); }, 10s)) << log();
    }
  }
  void screenshot(const std::string& name) {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    const auto id = panelWindow();
    if (!id) return;
    const Geometry g = geometry(*id);
    const std::string raw = (desktop_->home() / "screen.xwd").string();
    EXPECT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const std::string crop = std::to_string(g.width + 40) + "x" + std::to_string(g.height + 40) + "+" +
                             std::to_string(std::max(0, g.x - 20)) + "+" + std::to_string(std::max(0, g.y - 20));
    const auto converted = run(
        "/usr/bin/convert",
        {raw, "-crop", crop, "+repage", (std::filesystem::path(folder) / (name + "-" + language_ + ".png")).string()});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
  }

  // The rows of the panel's list as a screen reader finds them over AT-SPI: name, description,
  // where they are on screen and the actions they offer.
  struct AccessibleRow {
    std::string name, description;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> actions;
  };
  [[nodiscard]] std::vector<AccessibleRow> accessibleRows(const std::string& list = "Clipboard history") const {
    const std::string script = R"(
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def find(node, depth):
    if node is None or depth > 14:
        return None
    if node.get_role_name() == 'list' and node.get_name() == sys.argv[1]:
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), depth + 1)
        if found is not None:
            return found
    return None
found = find(Atspi.get_desktop(0), 0)
if found is None:
    sys.exit(1)
for i in range(found.get_child_count()):
    row = found.get_child_at_index(i)
    e = row.get_extents(Atspi.CoordType.SCREEN)
    actions = [row.get_action_name(a) for a in range(row.get_n_actions())]
    print('\t'.join([row.get_name(), row.get_description(), str(e.x), str(e.y), str(e.width), str(e.height),
                     ';'.join(actions)]))
)";
    std::vector<AccessibleRow> rows;
    std::istringstream lines(run("/usr/bin/python3", {"-c", script, list}).output);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        parts.push_back(line.substr(start, tab - start));
      }
      parts.push_back(line.substr(start));
      if (parts.size() != 7) continue;
      AccessibleRow row{parts[0],
                        parts[1],
                        std::atoi(parts[2].c_str()),
                        std::atoi(parts[3].c_str()),
                        std::atoi(parts[4].c_str()),
                        std::atoi(parts[5].c_str()),
                        {}};
      std::istringstream names(parts[6]);
      for (std::string name; std::getline(names, name, ';');) row.actions.push_back(name);
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // The filter pills' names, as a screen reader finds them.
  [[nodiscard]] std::vector<std::string> pillNames() const {
    const std::string script = R"(
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def walk(node, depth, inside):
    if node is None or depth > 14:
        return
    inside = inside or node.get_name() == 'Morvelt clipboard history'
    if inside and node.get_role_name() == 'push button':
        print(node.get_name())
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1, inside)
walk(Atspi.get_desktop(0), 0, False)
)";
    std::vector<std::string> names;
    std::istringstream lines(run("/usr/bin/python3", {"-c", script}).output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) names.push_back(line);
    }
    return names;
  }
  [[nodiscard]] std::vector<std::string> rowNames() const {
    std::vector<std::string> out;
    for (const auto& row : accessibleRows()) out.push_back(row.name);
    return out;
  }
  bool rowNamesAre(const std::vector<std::string>& expected) {
    std::vector<std::string> shown;
    if (testing::eventually([&] { return (shown = rowNames()) == expected; }, 5s)) return true;
    std::string names;
    for (const auto& name : shown) names += "[" + name + "] ";
    ADD_FAILURE() << "the rows read " << names;
    return false;
  }
  // A pasted row leads once the program has taken its own write in, a moment after the paste.
  // The panel reads the rows as it opens, so one opened before that (a busy desktop) is closed
  // and opened again until the rows read as expected, or the deadline.
  bool rowNamesAreOnceOpened(const std::vector<std::string>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      openPanel();
      if (testing::eventually([&] { return rowNames() == expected; }, 1s)) return true;
      if (std::chrono::steady_clock::now() > deadline) return rowNamesAre(expected);
      if (!key("Escape") || !panelShows(false) || !window_->waitForFocus("plain", 5s)) return rowNamesAre(expected);
    }
  }
  // Runs a row's action by its name over AT-SPI; whether the row and the action were found.
  bool rowAction(int row, const std::string& action) const {
    const std::string script = R"(
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def find(node, depth):
    if node is None or depth > 14:
        return None
    if node.get_role_name() == 'list' and node.get_name() == 'Clipboard history':
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), depth + 1)
        if found is not None:
            return found
    return None
found = find(Atspi.get_desktop(0), 0)
if found is None:
    sys.exit(1)
row = found.get_child_at_index(int(sys.argv[1]))
for a in range(row.get_n_actions()):
    if row.get_action_name(a) == sys.argv[2]:
        row.do_action(a)
        sys.exit(0)
sys.exit(2)
)";
    return run("/usr/bin/python3", {"-c", script, std::to_string(row), action}).exitStatus == 0;
  }
  // A click with the right button in the middle of a row as the screen reader places it.
  void rightClick(const AccessibleRow& row) {
    noteWindows();
    desktop_->xdotool(
        {"mousemove", std::to_string(row.x + row.width / 2), std::to_string(row.y + row.height / 2), "click", "3"});
  }
  // Notes how many row menus the program opened so far, so that the next one is told apart.
  void noteWindows() { menusBefore_ = menusOpened(); }
  [[nodiscard]] std::size_t menusOpened() const {
    const std::string text = log();
    std::size_t count = 0;
    for (auto at = text.find("panel.rowMenu"); at != std::string::npos; at = text.find("panel.rowMenu", at + 1))
      ++count;
    return count;
  }
  // A row menu opened since it was noted.
  bool menuShows() {
    return testing::eventually([&] { return menusOpened() > menusBefore_; }, 5s);
  }

  std::unique_ptr<x11::X11Connection> xtest_;
  std::string language_ = "en";
  std::size_t menusBefore_ = 0;
};

TEST_F(HistoryPanelX11, OpensSearchesPastesQueuesAndTakesKeysByPosition) {
  startMorvelt();
  for (const char* text : {"alpha one", "beta two", "gamma three", "delta four"}) copy(text);
  clear();

  // Under the pointer's screen, centred, its top 22 % down, in front and active.
  openPanel();
  const Geometry placed = geometry(*panelWindow());
  EXPECT_EQ(placed.width, 360);
  EXPECT_EQ(placed.height, 480);
  EXPECT_EQ(placed.x, (1280 - 360) / 2);
  EXPECT_EQ(placed.y, 176);
  screenshot("panel-history");

  // Typing searches; Return pastes the match into the field that was active before.
  ASSERT_TRUE(type("bet"));
  std::this_thread::sleep_for(400ms);
  screenshot("panel-search");
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(panelShows(false));
  EXPECT_TRUE(waitForText("beta two"));
  EXPECT_NE(activeWindowName().find("Morvelt test window"), std::string::npos);

  // The arrows choose, Ctrl+Return pastes as plain text; the hot key closes the panel again.
  // (A pasted item is copied anew, so it now leads the list.)
  clear();
  openPanel();
  chord({kShift, kSuper, kV});
  ASSERT_TRUE(panelShows(false));
  openPanel();
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("ctrl+Return"));
  EXPECT_TRUE(panelShows(false));
  EXPECT_TRUE(waitForText("delta four"));

  // Ctrl+Backspace deletes the chosen row: Return then pastes the one after it.
  clear();
  openPanel();
  ASSERT_TRUE(type("alpha"));
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(key("ctrl+BackSpace"));
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(key("Return"));  // nothing left to paste under this search
  EXPECT_TRUE(panelShows(true));
  ASSERT_TRUE(key("Escape"));  // clears the search
  ASSERT_TRUE(key("Escape"));  // closes
  EXPECT_TRUE(panelShows(false));
  window_->poll(300ms);
  EXPECT_EQ(window_->text("plain"), "");

  // Two rows marked with Shift+Down; the paste-next chord queues them and pastes the older.
  openPanel();
  ASSERT_TRUE(key("shift+Down"));
  screenshot("panel-marks");
  ASSERT_TRUE(key("ctrl+alt+v"));
  EXPECT_TRUE(panelShows(false));
  ASSERT_TRUE(waitForText("beta two")) << "the first queued entry is the older copy";
  ASSERT_TRUE(testing::eventually([&] { return log().find("queue.pasted") != std::string::npos; }, 5s)) << log();

  // The queue view: Tab to the Queue pill, Space presses it; Return there only reminds of the
  // paste-next chord, Esc goes back to the history, another Esc closes.
  clear();
  openPanel();
  ASSERT_TRUE(key("Tab"));
  ASSERT_TRUE(key("space"));
  std::this_thread::sleep_for(400ms);
  screenshot("panel-queue");
  ASSERT_FALSE(accessibleRows().empty());
  EXPECT_EQ(accessibleRows().front().actions,
            (std::vector<std::string>{"Move up", "Move down", "Remove from the queue"}));
  ASSERT_TRUE(key("Return"));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(panelShows(true)) << "Return in the queue view pastes nothing";
  window_->poll(200ms);
  EXPECT_EQ(window_->text("plain"), "");
  chord({kEscape});
  EXPECT_TRUE(panelShows(true)) << "Esc leaves the queue view first";
  chord({kEscape});
  EXPECT_TRUE(panelShows(false));

  // With the Ukrainian layout active the help chord is found by its key (where "." is typed):
  // Esc then closes only the card.
  auto keyboard = x11::XcbKeyboard::connect(desktop_->display());
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->lockGroup(1));
  openPanel();
  chord({kControl, kSlash});
  screenshot("panel-help");
  chord({kEscape});
  EXPECT_TRUE(panelShows(true)) << "Esc closed the help card, not the panel";
  chord({kControl, kReturn});  // Ctrl+Return by position: the first row, as plain text
  EXPECT_TRUE(panelShows(false));
  EXPECT_TRUE(waitForText("beta two"));
  ASSERT_TRUE(keyboard->lockGroup(0));
  // And by the key X reports as "slash" with Control, whichever key that is: xdotool presses
  // Shift with the key that types "/" in the Russian group.
  openPanel();
  ASSERT_TRUE(key("ctrl+slash"));
  chord({kEscape});
  EXPECT_TRUE(panelShows(true)) << "Esc closed the help card, not the panel";
  chord({kEscape});
  EXPECT_TRUE(panelShows(false));

  // A click into another window closes the panel.
  clear();
  openPanel();
  const Geometry field = geometry(run("/usr/bin/xdotool", {"search", "--name", "Morvelt test window"}).output);
  desktop_->xdotool(
      {"mousemove", std::to_string(field.x + 10), std::to_string(field.y + field.height - 10), "click", "1"});
  EXPECT_TRUE(panelShows(false));
}

// Every way of choosing a row acts on the row the panel shows chosen: a right-click chooses
// its row (its menu closed unused, Return pastes it and Ctrl+Backspace deletes it), the row
// menu opens on a right-click and on the menu key and acts on its row, and a screen reader
// finds each row with the panel's own actions, whose "Delete" deletes that row.
TEST_F(HistoryPanelX11, TheRowShownIsTheRowActedOnByMouseMenuKeyAndScreenReader) {
  startMorvelt();
  for (const char* text : {"alpha one", "beta two", "gamma three", "delta four"}) copy(text);
  clear();
  openPanel();
  ASSERT_TRUE(rowNamesAre({"delta four", "gamma three", "beta two", "alpha one"})) << log();
  auto rows = accessibleRows();
  EXPECT_EQ(rows[0].actions, (std::vector<std::string>{"Paste", "Paste as plain text", "Pin or unpin", "Delete"}));
  EXPECT_NE(rows[0].description.find("ago"), std::string::npos) << rows[0].description;

  // A right-click on "gamma three", the menu closed unused: Return pastes that row.
  rightClick(rows[1]);
  screenshot("panel-row-menu");
  ASSERT_TRUE(menuShows()) << "the row menu did not open";
  std::this_thread::sleep_for(300ms);  // the menu takes the keyboard once it shows
  ASSERT_TRUE(key("Escape"));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(panelShows(true)) << "Esc closed the menu, not the panel";
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(panelShows(false));
  EXPECT_TRUE(waitForText("gamma three"));

  // A right-click on "beta two", then Ctrl+Backspace deletes that row. The pasted row keeps
  // its source: the program's own write is no copy of its own, so no pill names it.
  clear();
  ASSERT_TRUE(rowNamesAreOnceOpened({"gamma three", "delta four", "beta two", "alpha one"})) << log();
  EXPECT_EQ(pillNames(), (std::vector<std::string>{"All sources", "morvelt_test_window"}));
  rightClick(accessibleRows()[2]);
  ASSERT_TRUE(menuShows());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Escape"));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("ctrl+BackSpace"));
  EXPECT_TRUE(rowNamesAre({"gamma three", "delta four", "alpha one"})) << log();

  // The row menu's "Delete" (the last entry) on a right-clicked row deletes it.
  rightClick(accessibleRows()[2]);
  ASSERT_TRUE(menuShows());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Up"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(rowNamesAre({"gamma three", "delta four"})) << log();

  // The menu key opens the selected row's menu: Down chooses "delta four", the menu's "Delete"
  // deletes it.
  ASSERT_TRUE(key("Home"));
  ASSERT_TRUE(key("Down"));
  noteWindows();
  ASSERT_TRUE(key("Menu"));
  ASSERT_TRUE(menuShows()) << "the menu key opened no menu";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Up"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(rowNamesAre({"gamma three"})) << log();

  // A screen reader's "Delete" on a row deletes that row.
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(panelShows(false));
  ASSERT_TRUE(window_->waitForFocus("plain", 5s));
  copy("epsilon five");
  clear();
  openPanel();
  ASSERT_TRUE(rowNamesAre({"epsilon five", "gamma three"}));
  ASSERT_TRUE(rowAction(1, "Delete"));
  EXPECT_TRUE(rowNamesAre({"epsilon five"})) << log();
  EXPECT_TRUE(panelShows(true));

  // The menu's "Search in the browser": the panel closes and the desktop's browser (the test
  // desktop's stand-in, whatever browser the machine has) is handed the search for that row's
  // text, with the user's environment; nothing of the text reaches the log.
  rightClick(accessibleRows()[0]);
  ASSERT_TRUE(menuShows());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(panelShows(false));
  ASSERT_TRUE(testing::eventually([&] { return !desktop_->openedAddresses().empty(); }, 10s)) << log();
  EXPECT_EQ(desktop_->openedAddresses(), (std::vector<std::string>{"https://www.google.com/search?q=epsilon%20five"}));
  // The browser gets the user's environment, not what the program set for its own Qt.
  for (const auto& entry : desktop_->openedEnvironment()) {
    EXPECT_FALSE(entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("QT_LINUX_ACCESSIBILITY_ALWAYS_ON="))
        << entry;
  }
  EXPECT_FALSE(desktop_->openedEnvironment().empty());
  EXPECT_NE(log().find("web.search engine=google"), std::string::npos) << log();
  EXPECT_EQ(log().find("web.notOpened"), std::string::npos) << log();
  EXPECT_EQ(log().find("epsilon"), std::string::npos) << log();
}

// On X11 the clipboard's owner is the copy's source. A password manager's window (known by its
// class, in whatever case) that owns the clipboard while the test window stays in front refuses
// the copy, whether the owner is that window or a hidden window of its client; a copy by a program without a
// window (xclip) is kept, and its source pill names that program, not the window in front.
TEST_F(HistoryPanelX11, TheClipboardsOwnerIsItsSourceAndAPasswordManagerOutOfFrontIsRefused) {
  startMorvelt();
  struct Owner {
    std::string instance, windowClass;
    bool ownerShown;
  };
  const Owner owners[] = {{"keepassxc", "KeePassXC", true},
                          {"Keepassxc", "Keepassxc", true},
                          {"bitwarden", "Bitwarden", false},
                          {"seahorse", "Seahorse", true},
                          {"1password", "1Password", false}};
  int secret = 0;
  // Each client stays to the end: a new one would be given the ids of one gone a moment before,
  // and a window manager that has not yet seen the old window go leaves the new one unmanaged.
  std::vector<std::unique_ptr<testing::ClipboardClient>> clients;
  for (const auto& owner : owners) {
    SCOPED_TRACE(owner.windowClass + (owner.ownerShown ? ", its window owns the clipboard" : ", a hidden window"));
    auto& client = clients.emplace_back(
        testing::ClipboardClient::copy({desktop_->display(), "secret number " + std::to_string(++secret),
                                        std::pair{owner.instance, owner.windowClass}, owner.ownerShown, false}));
    ASSERT_TRUE(client);
    ASSERT_TRUE(testing::eventually(
        [&] {
          return !run("/usr/bin/xdotool", {"search", "--onlyvisible", "--class", owner.windowClass}).output.empty();
        },
        10s));
    ASSERT_TRUE(window_->waitForFocus("plain", 5s) || window_->focused() == "plain");
    ASSERT_EQ(activeWindowName().find("Morvelt test window"), 0u) << activeWindowName();
    const auto before = log().size();
    ASSERT_TRUE(client->take());
    EXPECT_TRUE(testing::eventually(
        [&] { return log().find("clipboard.refused reason=abortDeniedApp", before) != std::string::npos; }, 10s))
        << log();
  }
  auto copier = desktop_->copyToClipboard("copied by xclip");
  ASSERT_TRUE(copier) << copier.error();
  copiers_.push_back(copier.value());
  // Opened once the history holds the copy (the pills are counted as the panel opens).
  EXPECT_TRUE(rowNamesAreOnceOpened({"copied by xclip"})) << log();
  // The source pills come once the sources are counted, a moment after the rows.
  std::vector<std::string> pills;
  EXPECT_TRUE(testing::eventually([&] { return (pills = pillNames()).size() > 1; }, 10s));
  EXPECT_EQ(pills, (std::vector<std::string>{"All sources", "xclip"})) << log();
}

// Pasting from the panel into xterm: xterm pastes no clipboard from the keyboard, so the item
// goes to the primary selection too and the paste key is Shift+Insert; the text arrives at
// the shell's prompt.
TEST_F(HistoryPanelX11, APasteFromThePanelReachesXtermsPrompt) {
  startMorvelt();
  copy("echo from the panel");
  clear();
  const auto typed = desktop_->home() / "xterm-line.txt";
  auto xterm = desktop_->launch({"/usr/bin/xterm", "-T", "morvelt xterm", "-e", "sh", "-c",
                                 "read line; printf '%s' \"$line\" > " + typed.string()},
                                desktop_->environment());
  ASSERT_TRUE(xterm) << xterm.error();
  const std::string id = visibleWindowNamed("morvelt xterm");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(desktop_->xdotool({"windowactivate", "--sync", id}).exitStatus, 0);
  ASSERT_TRUE(testing::eventually([&] { return activeWindowName().find("morvelt xterm") == 0; }, 5s));
  openPanel();
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(panelShows(false));
  ASSERT_TRUE(testing::eventually([&] { return activeWindowName().find("morvelt xterm") == 0; }, 5s));
  // The line is the shell's once Return ends it.
  std::this_thread::sleep_for(500ms);
  if (const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
    const std::string raw = (desktop_->home() / "xterm.xwd").string();
    (void)run("/usr/bin/xwd", {"-id", id, "-silent", "-out", raw});
    (void)run("/usr/bin/convert", {raw, (std::filesystem::path(folder) / "xterm-pasted.png").string()});
  }
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(typed); }, 10s)) << log();
  std::ifstream in(typed);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "echo from the panel") << log();
}

// The panel opens at the size it was left at, also after a restart.
TEST_F(HistoryPanelX11, ThePanelKeepsItsSizeFromOneRunToTheNext) {
  startMorvelt();
  ASSERT_NO_FATAL_FAILURE(openPanel(false));
  const auto shown = panelWindow();
  ASSERT_TRUE(shown);
  const auto id = *shown;
  ASSERT_EQ(run("/usr/bin/xdotool", {"windowsize", id, "420", "560"}).exitStatus, 0);
  ASSERT_TRUE(testing::eventually([&] { return geometry(id).width == 420; }, 5s));
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(panelShows(false));
  testing::terminate(*morvelt_);
  morvelt_.reset();
  startMorvelt();
  ASSERT_NO_FATAL_FAILURE(openPanel(false));
  const auto shownAgain = panelWindow();
  ASSERT_TRUE(shownAgain);
  const Geometry again = geometry(*shownAgain);
  EXPECT_EQ(again.width, 420);
  EXPECT_EQ(again.height, 560);
}

// The paste queue without the panel: the paste-next chord with no queue starts recording, the
// next three copies join it, and each press of the chord pastes the next of them, in order.
TEST_F(HistoryPanelX11, ThePasteNextChordRecordsCopiesAndPastesThemInOrder) {
  startMorvelt();
  ASSERT_TRUE(key("ctrl+alt+v"));
  ASSERT_TRUE(testing::eventually([&] { return log().find("queue.recording") != std::string::npos; }, 5s)) << log();
  for (const std::string text : {"one", "two", "three"}) copy(text);
  clear();
  for (const std::string expected : {"one", "onetwo", "onetwothree"}) {
    ASSERT_TRUE(key("ctrl+alt+v"));
    ASSERT_TRUE(waitForText(expected));
  }
  // The window shows the text before the paste's outcome comes back to the queue.
  EXPECT_TRUE(testing::eventually([&] { return log().find("queue.pasted index=3 of=3") != std::string::npos; }, 5s))
      << log();
}

}  // namespace
}  // namespace morvelt::ui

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

#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "ProgramDesktopTest.h"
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
  // runs once its first sweep is logged.
  void startMorvelt() {
    desktop_->xdotool({"mousemove", "640", "400"});
    launchMorvelt(programEnvironment(language_, {{"GSETTINGS_BACKEND", std::string("keyfile")}}), "clipboard.swept");
  }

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
  // Opens the panel with its hot key (Shift+Super+V) and waits until it shows, active.
  void openPanel() {
    chord({kShift, kSuper, kV});
    ASSERT_TRUE(panelShows()) << log();
    ASSERT_TRUE(testing::eventually([&] { return activeWindowName().find("Morvelt clipboard history") == 0; }, 3s))
        << activeWindowName();
    std::this_thread::sleep_for(250ms);  // the first rows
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

  std::unique_ptr<x11::X11Connection> xtest_;
  std::string language_ = "en";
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

  // A click into another window closes the panel.
  clear();
  openPanel();
  const Geometry field = geometry(run("/usr/bin/xdotool", {"search", "--name", "Morvelt test window"}).output);
  desktop_->xdotool(
      {"mousemove", std::to_string(field.x + 10), std::to_string(field.y + field.height - 10), "click", "1"});
  EXPECT_TRUE(panelShows(false));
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
  // The line is written once the paste is done, a moment after the text arrives.
  EXPECT_TRUE(testing::eventually([&] { return log().find("queue.pasted index=3 of=3") != std::string::npos; }, 5s))
      << log();
}

}  // namespace
}  // namespace morvelt::ui

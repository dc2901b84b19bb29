// The program as a user meets its corrections, on a headless desktop (three keyboard layouts,
// openbox, a tray host, the accessibility bus, an unlocked keyring), typing with XTest into the
// Qt test window: live correction off until the menu turns it on, then applied with the display
// at the caret; an offer at the cautious level that the correct chord applies; nothing in a
// password field; the chords on a selection, the last word and the line; undo, the third undo
// and the never-correct rule still there after a restart; the transform menu; and a chord another
// program held before the start named in the menu.

#include <gtest/gtest.h>

#include <glib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "TrayMenuDesktopTest.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingTrial.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::EnvironmentChanges;

using traymenu::Row;

class CorrectionsX11 : public TrayMenuDesktopTest {
 protected:
  void SetUp() override { startDesktop({"plain", "secret=password"}); }

  bool logged(const std::string& needle, std::chrono::milliseconds timeout = 20s) const {
    return testing::eventually([&] { return log().find(needle) != std::string::npos; }, timeout);
  }
  // Starts the program and waits until its engine has loaded (the live tap's first decision).
  void startMorvelt() {
    // The pointer rests away from the field, where a menu at the pointer would open.
    desktop_->xdotool({"mousemove", "1", "1"});
    launchMorvelt(programEnvironment("en", extra_), "tap.");
  }
  void stopMorvelt() {
    if (morvelt_) testing::terminate(*morvelt_);
    morvelt_.reset();
  }

  bool type(const std::string& text) { return desktop_->xdotool({"type", "--delay", "40", text}).exitStatus == 0; }
  // Types on a keyboard of the user's, for live correction.
  bool typeLive(const std::string& text) {
    if (!keyboard_) keyboard_ = std::make_unique<testing::UserKeyboard>(desktop_->display());
    return keyboard_->type(text, 40ms);
  }
  void TearDown() override {
    keyboard_.reset();
    TrayMenuDesktopTest::TearDown();
  }
  // Empties the focused field.
  void clear(const std::string& field) {
    key("ctrl+a");
    key("BackSpace");
    ASSERT_TRUE(window_->waitForText(field, "", 5s));
  }
  bool waitForText(const std::string& field, const std::string& text, std::chrono::milliseconds timeout = 8s) {
    if (window_->waitForText(field, text, timeout)) return true;
    std::string seen;
    for (const auto& t : window_->history(field)) seen += "[" + t + "] ";
    ADD_FAILURE() << "the field went through: " << seen;
    return false;
  }
  // Whether the field still holds `text` after a while.
  bool stays(const std::string& field, const std::string& text, std::chrono::milliseconds wait = 1500ms) {
    std::this_thread::sleep_for(wait);
    window_->poll();
    return window_->text(field) == text;
  }

  struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
  };
  [[nodiscard]] Geometry geometry(const std::vector<std::string>& which) const {
    const auto out = run("/usr/bin/xwininfo", which).output;
    auto number = [&](const std::string& label) {
      const auto at = out.find(label);
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
  }
  // A window of the program's that is not its tray icon and lies just under the test window's
  // first field: the heads-up display.
  bool plateShown() const {
    const Geometry field = geometry({"-name", "Morvelt test window"});
    for (const auto& id : visibleWindows()) {
      const Geometry g = geometry({"-id", id});
      if (g.width < 60 || g.height < 20 || g.y < 30) continue;
      if (g.y > field.y && g.y < field.y + 120 && g.x < field.x + field.width && g.x + g.width > field.x) return true;
    }
    return false;
  }
  bool plateNextToTheField() const {
    return testing::eventually([&] { return plateShown(); }, 3s);
  }
  // Whether no plate shows there for a while.
  bool noPlateFor(std::chrono::milliseconds wait = 1500ms) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      if (plateShown()) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  static const Row* find(const std::vector<Row>& rows, const std::string& prefix) {
    return traymenu::find(rows, prefix);
  }
  bool click(const Row& row) {
    return desktop_
               ->xdotool({"mousemove", std::to_string(row.x + row.width / 2), std::to_string(row.y + row.height / 2),
                          "click", "1"})
               .exitStatus == 0;
  }

  // Variables the next start of the program is given besides the usual ones.
  EnvironmentChanges extra_;
  std::unique_ptr<testing::UserKeyboard> keyboard_;
};

TEST_F(CorrectionsX11, LiveCorrectionIsOffUntilTheMenuTurnsItOn) {
  // Another program holds the transform chord (Ctrl+Alt+T) before the start.
  auto other = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(other);
  const auto t = static_cast<xcb_keycode_t>(keyboard::rawValue(*keyboard::xKeycode(17)));
  ASSERT_FALSE(makeUniqueCPtr(xcb_request_check(
      other->get(), xcb_grab_key_checked(other->get(), 1, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, t,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))));
  startTray();

  startMorvelt();
  ASSERT_TRUE(typeLive("ghbdsn "));
  EXPECT_TRUE(waitForText("plain", "ghbdsn "));
  EXPECT_TRUE(stays("plain", "ghbdsn ")) << "live correction is off until the user turns it on";

  auto rows = openTrayMenu();
  ASSERT_FALSE(rows.empty()) << log();
  const Row* failure = find(rows, "shortcuts did not register: ");
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(failure->name.find("The system refused to register it (-9878)"), std::string::npos) << failure->name;
  const Row* turnOn = find(rows, "Turn On Live Correction");
  ASSERT_NE(turnOn, nullptr);
  ASSERT_TRUE(click(*turnOn));
  ASSERT_TRUE(logged("tap.started")) << log();
  ASSERT_TRUE(window_->waitForFocus("plain", 2s) || window_->focused() == "plain");

  clear("plain");
  ASSERT_TRUE(typeLive("ghbdsn "));
  EXPECT_TRUE(waitForText("plain", "привіт ")) << log();
  // A word corrected as it is typed shows nothing at the caret: the menu's status line and the
  // icon say it.
  EXPECT_TRUE(noPlateFor()) << "nothing shows at the caret for a live correction";
  ASSERT_TRUE(typeLive("hello "));
  EXPECT_TRUE(stays("plain", "привіт hello "));

  // A password field: nothing is read, offered or typed.
  ASSERT_TRUE(key("Tab"));
  ASSERT_TRUE(window_->waitForFocus("secret", 5s));
  ASSERT_TRUE(typeLive("ghbdsn "));
  EXPECT_TRUE(waitForText("secret", "ghbdsn "));
  EXPECT_TRUE(stays("secret", "ghbdsn "));
  EXPECT_EQ(log().find("live.enter policy"), log().rfind("live.enter policy")) << "one word reached the injection";
}

TEST_F(CorrectionsX11, AtTheCautiousLevelAWordIsOfferedAndTheCorrectChordAppliesIt) {
  writeSettings(R"({"live-correction-opt-in.v1": true, "aggressiveness.v1": "cautious"})");
  startMorvelt();
  ASSERT_TRUE(logged("tap.started")) << log();
  ASSERT_TRUE(typeLive("ghbdsn "));
  EXPECT_TRUE(waitForText("plain", "ghbdsn "));
  ASSERT_TRUE(logged("hint.offered")) << log();
  EXPECT_TRUE(plateNextToTheField()) << "the offer shows at the caret";
  EXPECT_TRUE(stays("plain", "ghbdsn ", 300ms));
  ASSERT_TRUE(key("ctrl+alt+k"));
  EXPECT_TRUE(waitForText("plain", "привіт ")) << log();
  // The next word follows once the chord's typing is done (its last key moves the caret past the
  // space); the word typed right after a chord is the test below.
  ASSERT_TRUE(logged("live.applied")) << log();

  // An offer is good for the display's dwell only (12 s): later the chord says so and types
  // nothing.
  ASSERT_TRUE(typeLive("ghbdsn "));
  ASSERT_TRUE(waitForText("plain", "привіт ghbdsn "));
  ASSERT_TRUE(testing::eventually([&] { return log().find("hint.offered") != log().rfind("hint.offered"); }, 5s));
  std::this_thread::sleep_for(12500ms);
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(logged("hint.refused reason=expired")) << log();
  EXPECT_TRUE(stays("plain", "привіт ghbdsn ", 500ms));
}

TEST_F(CorrectionsX11, TheChordsCorrectUndoConvertTransformAndKeepARuleAcrossARestart) {
  startMorvelt();
  // A selection.
  ASSERT_TRUE(type("ghbdsn"));
  ASSERT_TRUE(waitForText("plain", "ghbdsn"));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(key("ctrl+alt+k"));
  EXPECT_TRUE(waitForText("plain", "привіт")) << log();

  // Nothing selected: the last word; undone three times, then never corrected here.
  clear("plain");
  ASSERT_TRUE(type("ok ghbdsn "));
  ASSERT_TRUE(waitForText("plain", "ok ghbdsn "));
  for (int undo = 1; undo <= 3; ++undo) {
    SCOPED_TRACE(undo);
    ASSERT_TRUE(key("ctrl+alt+k"));
    ASSERT_TRUE(waitForText("plain", "ok привіт ")) << log();
    EXPECT_TRUE(plateNextToTheField());
    ASSERT_TRUE(key("ctrl+alt+z"));
    ASSERT_TRUE(waitForText("plain", "ok ghbdsn ")) << log();
  }
  ASSERT_TRUE(key("ctrl+alt+e"));
  const auto rules = [&] { return run(testing::morveltExecutable().string(), {"--rules"}).output; };
  ASSERT_TRUE(testing::eventually([&] { return rules().find("[morvelt_test_window]") != std::string::npos; }, 10s))
      << rules();
  ASSERT_TRUE(key("ctrl+alt+k"));
  EXPECT_TRUE(stays("plain", "ok ghbdsn ")) << "never corrected here";

  // The line up to the caret.
  clear("plain");
  ASSERT_TRUE(type("ntrcn ckjdj"));
  ASSERT_TRUE(waitForText("plain", "ntrcn ckjdj"));
  ASSERT_TRUE(key("ctrl+alt+l"));
  EXPECT_TRUE(waitForText("plain", "текст слово")) << log();

  // The transform menu: its first entry decodes Base64.
  clear("plain");
  ASSERT_TRUE(type("aGVsbG8="));
  ASSERT_TRUE(waitForText("plain", "aGVsbG8="));
  ASSERT_TRUE(key("ctrl+a"));
  const auto before = visibleWindows().size();
  ASSERT_TRUE(key("ctrl+alt+t"));
  ASSERT_TRUE(testing::eventually([&] { return visibleWindows().size() > before; }, 5s)) << "the menu opens";
  // At the caret: its top left corner at the bottom of the field's text, not at the pointer
  // (resting in the screen's top left corner).
  const Geometry field = geometry({"-name", "Morvelt test window"});
  bool atTheCaret = false;
  for (const auto& id : visibleWindows()) {
    const Geometry g = geometry({"-id", id});
    if (g.height > 100 && g.x > field.x && g.x < field.x + field.width && g.y > field.y && g.y < field.y + 80) {
      atTheCaret = true;
    }
  }
  EXPECT_TRUE(atTheCaret);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(waitForText("plain", "hello")) << log();

  // After a restart the rule is still kept.
  stopMorvelt();
  startMorvelt();
  clear("plain");
  ASSERT_TRUE(type("ghbdsn "));
  ASSERT_TRUE(waitForText("plain", "ghbdsn "));
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(logged("lastWord.unchanged")) << log();
  EXPECT_TRUE(stays("plain", "ghbdsn ", 300ms));
}

// The correct chord's typing holds the user's keys: the next word, typed right after the chord,
// comes after the corrected word, whole, never into it.
TEST_F(CorrectionsX11, TheWordTypedRightAfterTheCorrectChordComesAfterTheCorrection) {
  writeSettings(R"({"live-correction-opt-in.v1": true})");
  startMorvelt();
  ASSERT_TRUE(logged("tap.started")) << log();
  // The core keyboard, where the program's chords are: the user's, as the physical keyboards'.
  auto robot = testing::TypingRobot::onCoreKeyboard(desktop_->display());
  ASSERT_TRUE(robot) << robot.error();
  const auto map = testing::KeyboardMap::threeLanguage();
  ASSERT_TRUE(map);
  ASSERT_TRUE(testing::typeText(*robot.value(), *map, "ghbdsn", 40ms));
  ASSERT_TRUE(waitForText("plain", "ghbdsn"));

  // Ctrl+Alt+K, then " hello" as a quick typist goes on: its first key 40 ms after the chord's
  // last one came up, while the program reads the word and types its correction (X keycodes).
  constexpr std::uint8_t control = 37, alt = 64, k = 45, space = 65, h = 43, e = 26, l = 46, o = 32;
  std::vector<testing::TypingRobot::Event> events;
  std::chrono::microseconds at{0};
  const auto add = [&](std::chrono::milliseconds after, std::uint8_t code, bool down) {
    at += after;
    events.push_back({at, code, down});
  };
  add(0ms, control, true);
  add(20ms, alt, true);
  add(20ms, k, true);
  add(60ms, k, false);
  add(10ms, alt, false);
  add(10ms, control, false);
  for (const std::uint8_t code : {space, h, e, l, l, o}) {
    add(40ms, code, true);
    add(30ms, code, false);
  }
  robot.value()->play(events);
  EXPECT_TRUE(waitForText("plain", "привіт hello")) << log();
  EXPECT_TRUE(stays("plain", "привіт hello", 500ms));
  EXPECT_TRUE(logged("lastWord.applied")) << log();
}

// The X server rewrites its rules names on its own (adding a keyboard leaves "us" there) while
// the keyboard keeps its three groups: the program goes by the keymap.
TEST_F(CorrectionsX11, RulesNamesRewrittenToOneLayoutChangeNothing) {
  using namespace std::string_view_literals;
  auto server = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(server);
  constexpr auto us = "evdev\0pc105\0us\0\0\0"sv;
  ASSERT_FALSE(makeUniqueCPtr(
      xcb_request_check(server->get(), xcb_change_property_checked(server->get(), XCB_PROP_MODE_REPLACE, server->root(),
                                                                   server->atom("_XKB_RULES_NAMES"), XCB_ATOM_STRING, 8,
                                                                   static_cast<std::uint32_t>(us.size()), us.data()))));
  const auto check = testing::runProgram(testing::morveltExecutable().string(), {"--check", "ghbdsn"},
                                         programEnvironment("en"), 20s);
  EXPECT_EQ(check.exitStatus, 0) << check.output;
  EXPECT_NE(check.output.find("«ghbdsn» → «привіт»"), std::string::npos) << check.output;
  for (const char* layout : {"US", "RussianWin", "Ukrainian-PC"}) {
    EXPECT_NE(check.output.find(layout), std::string::npos) << layout << " in\n" << check.output;
  }

  writeSettings(R"({"live-correction-opt-in.v1": true})");
  startMorvelt();
  ASSERT_TRUE(logged("tap.started")) << log();
  ASSERT_TRUE(typeLive("ghbdsn "));
  EXPECT_TRUE(waitForText("plain", "привіт ")) << log();
}

// A terminal (xterm, which the shipped rules set to hints): the word is offered at the cursor,
// and the correct chord types it there with Backspaces, as the shell's line editor takes them.
TEST_F(CorrectionsX11, InATerminalTheWordIsOfferedAndTheChordTypesItIntoTheLine) {
  writeSettings(R"({"live-correction-opt-in.v1": true})");
  startMorvelt();
  ASSERT_TRUE(logged("tap.started")) << log();
  // The shell says when it reads the line (with its line editor), and writes the line it got.
  const auto ready = desktop_->home() / "terminal-ready";
  const auto line = desktop_->home() / "terminal-line.txt";
  testing::EnvironmentChanges utf8 = desktop_->environment();
  utf8.insert(utf8.end(), {{"LANG", std::string("C.UTF-8")}, {"LC_ALL", std::string("C.UTF-8")}});
  auto xterm = desktop_->launch({"/usr/bin/xterm", "-T", "morvelt terminal", "-geometry", "60x6+40+420", "-e", "bash",
                                 "--norc", "--noprofile", "-c",
                                 "touch " + ready.string() + "; read -e -r line; printf '%s' \"$line\" > " +
                                     line.string() + ".part && mv " + line.string() + ".part " + line.string()},
                                utf8);
  ASSERT_TRUE(xterm) << xterm.error();
  const std::string id = visibleWindowNamed("morvelt terminal");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(desktop_->xdotool({"windowactivate", "--sync", id}).exitStatus, 0);
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(ready); }, 10s));

  ASSERT_TRUE(type("echo ghbdsn "));
  ASSERT_TRUE(logged("hint.offered")) << log();
  const Geometry terminal = geometry({"-id", id});
  const auto plate = [&] {
    for (const auto& window : visibleWindows()) {
      const Geometry g = geometry({"-id", window});
      if (g.width >= 60 && g.height >= 20 && g.y >= terminal.y && g.y < terminal.y + terminal.height + 120) return true;
    }
    return false;
  };
  EXPECT_TRUE(testing::eventually(plate, 3s)) << "the offer shows at the terminal";
  if (const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
    std::filesystem::create_directories(folder);
    const std::string raw = (desktop_->home() / "terminal.xwd").string();
    (void)run("/usr/bin/xwd", {"-root", "-silent", "-out", raw});
    (void)run("/usr/bin/convert", {raw, "-crop", "520x220+20+400", "+repage",
                                   (std::filesystem::path(folder) / "hud-offer-terminal.png").string()});
  }
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(logged("live.applied")) << log();
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(line); }, 10s)) << log();
  std::ifstream in(line);
  std::string typed;
  std::getline(in, typed);
  EXPECT_EQ(typed, "echo привіт") << log();  // read takes the blank at the end off
}

// Pictures of the display next to the caret from the running program, in English and
// Ukrainian, light and dark, for a person to look at: MORVELT_SCREENSHOT_DIR names the folder.
TEST_F(CorrectionsX11, Screenshots) {
  const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
  if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "MORVELT_SCREENSHOT_DIR is not set";
  std::filesystem::create_directories(folder);
  const auto settings = desktop_->home() / ".config" / "glib-2.0" / "settings";
  std::filesystem::create_directories(settings);
  struct Shot {
    std::string language;
    bool dark;
    std::string level;
    std::string name;
  };
  const Shot shots[] = {
      {"en", false, "balanced", "hud-applied-en-light.png"}, {"en", true, "balanced", "hud-applied-en-dark.png"},
      {"uk", false, "balanced", "hud-applied-uk-light.png"}, {"uk", true, "balanced", "hud-applied-uk-dark.png"},
      {"en", false, "cautious", "hud-offer-en-light.png"},   {"uk", true, "cautious", "hud-offer-uk-dark.png"},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    // The desktop's colour scheme, as GNOME's settings state it.
    std::ofstream(settings / "keyfile") << "[org/gnome/desktop/interface]\ncolor-scheme='"
                                        << (shot.dark ? "prefer-dark" : "default") << "'\n";
    // A correction shows at the caret when the chord makes it; a live word, only as an offer.
    const bool offer = shot.level == "cautious";
    writeSettings(offer ? R"({"live-correction-opt-in.v1": true, "aggressiveness.v1": "cautious"})"
                        : R"({"aggressiveness.v1": "balanced"})");
    extra_ = {{"LANGUAGE", shot.language}, {"GSETTINGS_BACKEND", std::string("keyfile")}};
    startMorvelt();
    clear("plain");
    if (offer) {
      ASSERT_TRUE(logged("tap.started")) << log();
      ASSERT_TRUE(typeLive("ghbdsn "));
    } else {
      ASSERT_TRUE(type("ghbdsn "));
      ASSERT_TRUE(waitForText("plain", "ghbdsn "));
      ASSERT_TRUE(key("ctrl+alt+k"));
      ASSERT_TRUE(waitForText("plain", "привіт "));
    }
    ASSERT_TRUE(plateNextToTheField());
    std::this_thread::sleep_for(300ms);
    const Geometry field = geometry({"-name", "Morvelt test window"});
    const std::string raw = (desktop_->home() / "screen.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const int left = std::max(0, field.x - 260);
    const std::string crop = std::to_string(field.x + field.width + 40 - left) + "x" +
                             std::to_string(field.height + 100) + "+" + std::to_string(left) + "+" +
                             std::to_string(std::max(0, field.y - 20));
    const auto converted = run("/usr/bin/convert",
                               {raw, "-crop", crop, "+repage", (std::filesystem::path(folder) / shot.name).string()});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
    stopMorvelt();
  }
}

}  // namespace
}  // namespace morvelt::ui

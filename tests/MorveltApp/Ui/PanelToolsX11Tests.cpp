// The history panel's tools in the running program on a headless desktop (openbox, a tray
// host, the accessibility bus, an unlocked keyring): another client copies a text, the panel
// opens on its chord, the transform menu opens over it, the chosen entry's result shows in a
// card and Return pastes it into the Qt test window's field; the inspector's fix of an
// invisible character is pasted the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ProgramDesktopTest.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::EnvironmentChanges;

class PanelToolsX11 : public ProgramDesktopTest {
 protected:
  void SetUp() override { startDesktop({"plain"}); }

  // A user who has been through the first-run window, then the program with its engine loaded.
  void startMorvelt() {
    desktop_->xdotool({"mousemove", "1", "1"});
    launchMorvelt(programEnvironment("en"), "tap.");
  }
  // Another client copies the text and keeps serving it; the history takes it in.
  void copy(const std::string& text) {
    ProgramDesktopTest::copy(text);
    // The history polls the clipboard a few times a second.
    std::this_thread::sleep_for(1500ms);
  }

  bool panelShows() const {
    return run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Morvelt clipboard history"}).exitStatus == 0;
  }
  // Opens the panel on its chord; its newest row is selected.
  void openPanel() {
    ASSERT_TRUE(key("shift+super+v"));
    ASSERT_TRUE(testing::eventually([&] { return panelShows(); }, 5s)) << log();
    std::this_thread::sleep_for(500ms);
  }
  // With MORVELT_SCREENSHOT_DIR set, a picture of the whole display for a person to look at.
  void screenshot(const std::string& name) const {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    const std::string raw = (desktop_->home() / "screen.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const auto converted = run("/usr/bin/convert", {raw, std::string(folder) + "/" + name});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
  }
  bool waitForText(const std::string& text) {
    if (window_->waitForText("plain", text, 8s)) return true;
    std::string seen;
    for (const auto& t : window_->history("plain")) seen += "[" + t + "] ";
    ADD_FAILURE() << "the field went through: " << seen << "\n" << log();
    return false;
  }
};

TEST_F(PanelToolsX11, AChainTransformsTheCopiedItemAndTheInspectorFixIsPasted) {
  startMorvelt();
  copy("aGVsbG8=");
  openPanel();
  // The transform menu over the panel: its first entry decodes Base64; the result card shows
  // it, and Return closes the panel and pastes it.
  const auto before = visibleWindows().size();
  ASSERT_TRUE(key("super+t"));
  ASSERT_TRUE(testing::eventually([&] { return visibleWindows().size() > before; }, 5s)) << "the menu opens\n" << log();
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(panelShows()) << "the result card lies over the panel";
  screenshot("desktop-transform-result.png");
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(waitForText("hello"));
  EXPECT_TRUE(testing::eventually([&] { return !panelShows(); }, 3s));

  // The inspector: a zero-width space removed (Ctrl+3), then pasted.
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(key("BackSpace"));
  ASSERT_TRUE(window_->waitForText("plain", "", 5s));
  copy("ab\u200Bcd");
  openPanel();
  ASSERT_TRUE(key("ctrl+i"));
  std::this_thread::sleep_for(500ms);
  screenshot("desktop-inspector.png");
  ASSERT_TRUE(key("ctrl+3"));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(waitForText("abcd"));
}

}  // namespace
}  // namespace morvelt::ui

// The running program follows the desktop's colour scheme while it runs, on a headless desktop
// with a tray host: GNOME's interface settings (in the keyfile the settings backend reads and
// watches) go from dark to the default and back to dark, and each time the status menu, the
// settings window and the App Rules window are drawn in the scheme; high contrast gives the App
// Rules cards their strong borders. With MORVELT_SCREENSHOT_DIR set, each step is photographed
// (appearance-<step>-<menu|settings|rules>.png) for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "TrayMenuDesktopTest.h"
#include "TrayMenuRows.h"
#include "support/Eventually.h"
#include "support/Process.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using traymenu::Row;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] std::string crop() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

class AppearanceX11Test : public TrayMenuDesktopTest {
 protected:
  void SetUp() override {
    startDesktop({"plain"});
    startTray();
  }

  // GNOME's interface settings as the keyfile backend keeps them; the program watches the file.
  void setDesktop(const std::string& scheme, bool highContrast = false) const {
    const auto folder = desktop_->home() / ".config" / "glib-2.0" / "settings";
    std::filesystem::create_directories(folder);
    const auto written = folder / "keyfile.new";
    std::ofstream(written) << "[org/gnome/desktop/interface]\ncolor-scheme='" << scheme << "'\n\n"
                           << "[org/gnome/desktop/a11y/interface]\nhigh-contrast=" << (highContrast ? "true" : "false")
                           << "\n";
    std::filesystem::rename(written, folder / "keyfile");
  }

  // The client area of the program's top-level window with this title.
  std::optional<Box> window(const std::string& title) const {
    const auto info = run("/usr/bin/xwininfo", {"-name", title});
    if (info.exitStatus != 0) return std::nullopt;
    const auto number = [&](const char* label) {
      std::smatch m;
      const std::regex pattern(std::string(label) + R"(\s*(-?\d+))");
      return std::regex_search(info.output, m, pattern) ? std::stoi(m[1]) : -1;
    };
    if (info.output.find("IsViewable") == std::string::npos) return std::nullopt;
    return Box{number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
  }

  // The mean lightness (0 black to 1 white) of a part of the screen, and its count of nearly
  // black pixels (dark text, strong borders).
  struct Measure {
    double lightness = -1;
    double darkPixels = -1;
  };
  Measure measure(const Box& box) const {
    const std::string raw = (desktop_->home() / "measure.xwd").string();
    if (run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus != 0) return {};
    const auto out = run("/usr/bin/convert",
                         {raw, "-crop", box.crop(), "+repage", "-colorspace", "Gray", "-format", "%[fx:mean] ",
                          "-write", "info:", "-threshold", "16%", "-negate", "-format", "%[fx:mean*w*h]", "info:"});
    Measure m;
    std::istringstream(out.output) >> m.lightness >> m.darkPixels;
    return m;
  }
  bool darkAt(const Box& box) const { return measure(box).lightness < 0.4; }
  // Whether the window with this title is on screen and drawn dark (nothing while it is not shown).
  std::optional<bool> darkWindow(const std::string& title) const {
    const auto box = window(title);
    if (!box || box->width <= 0 || box->height <= 0) return std::nullopt;
    return darkAt(*box);
  }
  // The dark pixels of a shown window, or -1.
  double darkPixelsOf(const std::string& title) const {
    const auto box = window(title);
    return box ? measure(*box).darkPixels : -1;
  }

  void photograph(const Box& box, const std::string& name) const {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    const std::string raw = (desktop_->home() / "photo.xwd").string();
    ASSERT_EQ(run("/usr/bin/xwd", {"-root", "-silent", "-out", raw}).exitStatus, 0);
    const auto converted = run("/usr/bin/convert",
                               {raw, "-crop", box.crop(), "+repage", (std::filesystem::path(folder) / name).string()});
    EXPECT_EQ(converted.exitStatus, 0) << converted.errors;
  }

  static Box bounds(const std::vector<Row>& rows) {
    int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
    for (const auto& r : rows) {
      if (r.width <= 0 || r.height <= 0) continue;
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
  static const Row* find(const std::vector<Row>& rows, const std::string& title) { return traymenu::find(rows, title); }
};

TEST_F(AppearanceX11Test, TheMenuSettingsAndAppRulesFollowTheDesktopFromDarkToDefaultAndBack) {
  setDesktop("prefer-dark");
  const auto environment = programEnvironment("en", {{"GSETTINGS_BACKEND", std::string("keyfile")}});
  launchMorvelt(environment, "app.launched");

  // Settings: a second start opens them in the running copy. App Rules: from the menu.
  const auto again = testing::runProgram(testing::morveltExecutable().string(), {}, environment, 20s);
  EXPECT_EQ(again.exitStatus, 0) << again.errors;
  ASSERT_TRUE(testing::eventually([&] { return window("Morvelt Settings").has_value(); }, 15s)) << log();
  desktop_->xdotool({"search", "--name", "^Morvelt Settings$", "windowmove", "10", "40"});
  auto rows = openTrayMenu();
  const Row* appRules = find(rows, "App Rules…");
  ASSERT_NE(appRules, nullptr) << log();
  desktop_->xdotool({"mousemove", std::to_string(appRules->x + appRules->width / 2),
                     std::to_string(appRules->y + appRules->height / 2), "click", "1"});
  ASSERT_TRUE(testing::eventually([&] { return window("App Rules").has_value(); }, 15s)) << log();
  desktop_->xdotool({"search", "--name", "^App Rules$", "windowmove", "560", "40"});
  ASSERT_TRUE(testing::eventually([&] { return window("App Rules").value_or(Box{}).x >= 560; }, 5s));

  struct Step {
    const char* name;
    const char* scheme;
    bool dark;
  };
  for (const Step step : {Step{"dark", "prefer-dark", true}, Step{"default", "default", false},
                          Step{"dark-again", "prefer-dark", true}}) {
    SCOPED_TRACE(step.name);
    setDesktop(step.scheme);
    EXPECT_TRUE(testing::eventually([&] { return darkWindow("Morvelt Settings") == step.dark; }, 10s));
    EXPECT_TRUE(testing::eventually([&] { return darkWindow("App Rules") == step.dark; }, 10s));
    photograph(window("Morvelt Settings").value_or(Box{}), std::string("appearance-") + step.name + "-settings.png");
    photograph(window("App Rules").value_or(Box{}), std::string("appearance-") + step.name + "-rules.png");
    // The menu, rebuilt for the scheme (the rebuild follows the windows' repaint on the same
    // notice: a menu opened in between is opened again).
    bool menuDark = !step.dark;
    for (int attempt = 0; attempt < 3 && menuDark != step.dark; ++attempt) {
      rows = openTrayMenu();
      ASSERT_FALSE(rows.empty()) << log();
      const Box menu = bounds(rows);
      menuDark = darkAt(menu);
      if (menuDark == step.dark) photograph(menu, std::string("appearance-") + step.name + "-menu.png");
      key("Escape");
      EXPECT_TRUE(testing::eventually([&] { return traymenu::focusedMenuRows(*focus_, morvelt_->pid).empty(); }, 5s));
    }
    EXPECT_EQ(menuDark, step.dark);
  }

  // High contrast in the light scheme: the cards' borders are drawn strong, in the text colour.
  setDesktop("default");
  ASSERT_TRUE(testing::eventually([&] { return darkWindow("App Rules") == false; }, 10s));
  // The light look settles (its last repaint lands) before it is measured.
  double plain = -1;
  ASSERT_TRUE(testing::eventually(
      [&] {
        const double before = plain;
        plain = darkPixelsOf("App Rules");
        return plain >= 0 && plain == before;
      },
      10s));
  setDesktop("default", true);
  EXPECT_TRUE(testing::eventually([&] { return darkPixelsOf("App Rules") > plain + 1500; }, 10s))
      << plain << " → " << darkPixelsOf("App Rules");
  photograph(window("App Rules").value_or(Box{}), "appearance-contrast-rules.png");
}

}  // namespace
}  // namespace morvelt::ui

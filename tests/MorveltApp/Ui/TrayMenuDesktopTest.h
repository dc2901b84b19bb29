#pragma once
// The running program's desktop test with its tray icon: opens the icon's menu with the right
// button and reads its rows over the accessibility bus.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "ProgramDesktopTest.h"
#include "TrayIcons.h"
#include "TrayMenuRows.h"
#include "support/Eventually.h"

namespace morvelt::ui {

class TrayMenuDesktopTest : public ProgramDesktopTest {
 protected:
  void TearDown() override {
    focus_.reset();
    ProgramDesktopTest::TearDown();
  }

  // A tray along the top edge of the screen, for the program's icon.
  void startTray() {
    auto trayer = desktop_->launchTrayHost();
    ASSERT_TRUE(trayer) << trayer.error();
  }

  // The tray icon's place, once the tray host has taken it in.
  std::optional<traymenu::Row> trayIcon() const {
    using namespace std::chrono_literals;
    std::optional<traymenu::Row> icon;
    testing::eventually(
        [&] {
          const auto icons = dockedIcons(run("/usr/bin/xwininfo", {"-root", "-tree"}).output, "morvelt");
          if (!icons.empty()) icon = traymenu::Row{"", icons.back().x, icons.back().y, icons.back().width, icons.back().height};
          return icon.has_value();
        },
        15s);
    return icon;
  }

  // Opens the tray icon's menu with the right button and answers its rows, the first one
  // focused (the menu stays open); none when it did not open.
  std::vector<traymenu::Row> openTrayMenu() {
    using namespace std::chrono_literals;
    const auto icon = trayIcon();
    if (!icon) return {};
    if (!focus_) focus_ = atspi::AtspiFocusWatcher::start(atspi::AtspiBus::connect());
    if (!focus_) return {};
    const auto before = visibleWindows().size();
    desktop_->xdotool({"mousemove", std::to_string(icon->x + icon->width / 2),
                       std::to_string(icon->y + icon->height / 2), "click", "3"});
    if (!testing::eventually([&] { return visibleWindows().size() > before; }, 5s)) return {};
    // The first row that can be chosen takes the focus, and with it the menu shows on the bus.
    std::this_thread::sleep_for(200ms);
    key("Down");
    std::vector<traymenu::Row> rows;
    testing::eventually(
        [&] {
          rows = traymenu::focusedMenuRows(*focus_, morvelt_->pid);
          return !rows.empty();
        },
        5s);
    return rows;
  }

  // Closes a menu `openTrayMenu` left open (its rows) and waits until it is gone: a menu still
  // closing as the next opens would be counted as that one.
  void closeTrayMenu(const std::vector<traymenu::Row>& rows) {
    using namespace std::chrono_literals;
    const auto open = visibleWindows().size();
    key("Escape");
    if (!rows.empty()) (void)testing::eventually([&] { return visibleWindows().size() < open; }, 3s);
  }

  std::shared_ptr<atspi::AtspiFocusWatcher> focus_;
};

}  // namespace morvelt::ui

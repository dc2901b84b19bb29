#pragma once
// The running program as a user sees it: the Qt application (tray, windows, one quit path) with
// the application object inside it, over the Linux desktop. It makes every Linux facility the
// application object is handed (the layouts and their change notices, the keyring, the
// settings file, the autostart entry, the update check, the text applier over XTest and
// AT-SPI), builds the application object when launching has finished and stops it in order
// when the application ends.

#include <functional>

#include "MorveltApp/Core/ProcessValues.h"

namespace morvelt::linux_desktop {
class LinuxDesktop;
}

namespace morvelt::app {
class AppDelegate;
}

namespace morvelt::ui {

struct DesktopApplication {
  DesktopApplication() = delete;

  // Runs the program until it quits; its exit status. `desktop` is asked for the Linux desktop
  // once, after the display connection exists. `launched`, when given, is handed the
  // application object once it has finished launching (a test program drives it through it).
  static int run(const app::ProcessValues& values, const std::function<linux_desktop::LinuxDesktop&()>& desktop,
                 const std::function<void(app::AppDelegate&)>& launched = {});
};

}  // namespace morvelt::ui

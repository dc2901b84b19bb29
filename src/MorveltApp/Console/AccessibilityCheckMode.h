#pragma once
// "--a11y-check": builds the program's windows off screen, without the application object —
// the heads-up display's plate, the history panel and the settings window on each of its tabs —
// and checks what keyboard and screen-reader users depend on: the plate never takes the focus,
// never catches the mouse and stays out of the way; Tab walks from the panel's search field
// through its source pills and list; Tab walks through every settings tab, reaches every
// control that must be reachable, and each control it reaches tells a screen reader its name
// and role. One line per check, then the verdict.
// The settings live in memory and the login item is inert: nothing of the user's is changed.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Ui/Screens/InertLoginItem.h"

class QWidget;

namespace morvelt::console {

struct AccessibilityCheckEnvironment {
  std::filesystem::path program;  // the running program
  // The application id of the desktop's front application, when there is one.
  std::function<std::optional<std::string>()> frontApplication;

  // The running program, the X server's active window.
  static AccessibilityCheckEnvironment system();
};

// Gives the exit status: 0 when every check passed, 1 otherwise (or when the windows cannot be
// built off screen).
int runAccessibilityCheck(ConsoleOutput& out, const AccessibilityCheckEnvironment& environment);

namespace AccessibilityCheck {

// The login item the settings window is built with.
using InertLoginItem = ui::InertLoginItem;

// The Tab order of a window as Qt walks it: from the focus (or the first stop) along the focus
// chain, each widget Tab can stop at, until the walk comes back (it closes when it comes back
// to where it started), ends, or has 32 stops.
struct KeyLoop {
  std::vector<QWidget*> views;
  bool closes = false;
};
[[nodiscard]] KeyLoop keyViewLoop(QWidget& window);

// The role a screen reader is told, by its AT-SPI name ("text", "push button"; "unknown" for
// a role it cannot use).
[[nodiscard]] std::string role(QWidget& widget);
// The name a screen reader is told; empty when there is none.
[[nodiscard]] std::string accessibleName(QWidget& widget);

}  // namespace AccessibilityCheck

}  // namespace morvelt::console

#pragma once
// Which applications are terminals: where the keys the user types go to a program running
// there (a shell, an editor, ssh), so that Shift with an arrow, or an arrow alone, is input for
// that program and never selects text, and the screen is a grid of cells, not a text field. The
// one list the program keeps: the shipped profiles make every name here hint-only, the paste
// key pastes here with Ctrl+Shift+V, the caret locator reads no text geometry here.
//
// A terminal goes by several names, and any of them counts: the macOS bundle identifier, the
// Linux desktop id (a GTK application id, a KDE desktop file's name), the window's WM_CLASS
// class and instance, and the name of its executable (an interpreter's script by the script's
// name). Names compare as application ids do, in any case (`ApplicationIDs`). Beyond the list,
// an accessible element whose role is a terminal's (AT-SPI's "terminal", the role of VTE's and
// Konsole's screens) is a terminal whatever application shows it; `TerminalCheck` asks both.

#include <set>
#include <string>
#include <string_view>

#include "Platform/Session/ApplicationIDs.h"

namespace morvelt {

class TerminalApplications {
 public:
  // Every name of every terminal known, each once.
  [[nodiscard]] static const std::set<std::string, ApplicationIDs::Less>& names();
  [[nodiscard]] static bool isTerminal(std::string_view name);
  // Whether an accessible role, as the desktop names it ("terminal"), is a terminal's screen.
  [[nodiscard]] static bool isTerminalRole(std::string_view desktopRole) noexcept;
};

}  // namespace morvelt

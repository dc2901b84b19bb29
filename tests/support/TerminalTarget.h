#pragma once
// A terminal to type into on a test desktop, running `sh -c 'cat > FILE'`: what reaches the
// program running in the terminal is what the file holds once a line is ended (the terminal's
// line discipline passes a line on at Return, Backspace erasing in it as a shell's line
// editing would). Escape sequences a terminal makes of Shift and the arrows land in the file as
// they are. Started, waited for until the window manager names its window active with the core
// keyboard's focus in it and `cat` has opened the file; closed.
//
//   auto terminal = TerminalTarget::start(TerminalApplication::xfce4Terminal, *desktop);
//   ASSERT_TRUE(terminal) << terminal.error();
//   // type "ghbdsn " and Return, then
//   EXPECT_TRUE(terminal.value()->waitForWritten("ghbdsn \n", 5s));

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Base/Result.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TypingRobot.h"

namespace morvelt::testing {

enum class TerminalApplication {
  xterm,          // X's own; not on the accessibility bus
  xfce4Terminal,  // VTE (GTK 3), not in the program's profiles before it knew every terminal
  mateTerminal,   // VTE
  qterminal,      // Qt 5 (QTermWidget)
  konsole,        // KDE's; its screen on the accessibility bus with a terminal's role
};

// "xterm", "xfce4-terminal", "mate-terminal", "qterminal", "konsole".
std::string terminalApplicationName(TerminalApplication application);
std::optional<TerminalApplication> terminalApplicationNamed(const std::string& name);
std::vector<TerminalApplication> everyTerminalApplication();
// Whether the terminal's program is installed here.
bool terminalInstalled(TerminalApplication application);

class TerminalTarget {
 public:
  // With `unlisted`, the terminal runs as a copy of its program named "unlisted-shell" in the
  // desktop's HOME: its window's class (xterm's given as "Unlisted-shell") and every name its
  // process goes by follow the copy's name, which no list of terminals knows (a GTK terminal's
  // and xterm's; Qt's keep their own class).
  static Result<std::unique_ptr<TerminalTarget>, std::string> start(
      TerminalApplication application, TestDesktop& desktop,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000), bool unlisted = false);
  ~TerminalTarget();
  TerminalTarget(const TerminalTarget&) = delete;
  TerminalTarget& operator=(const TerminalTarget&) = delete;

  [[nodiscard]] TerminalApplication application() const noexcept { return application_; }
  [[nodiscard]] std::string name() const { return terminalApplicationName(application_); }
  [[nodiscard]] pid_t pid() const noexcept { return process_.pid; }
  // Its top-level window, as the window manager names it active (decimal, as xdotool gives it).
  [[nodiscard]] const std::string& window() const noexcept { return window_; }

  // What `cat` wrote to its file so far.
  [[nodiscard]] std::string written() const;
  // Waits until the file holds `text` whole, or holds more than `text` (then false at once).
  bool waitForWritten(const std::string& text, std::chrono::milliseconds timeout) const;
  // Ends the terminal by pid; true when it went.
  bool close();

 private:
  TerminalTarget() = default;
  TerminalApplication application_ = TerminalApplication::xterm;
  ProcessRecord process_;
  std::string window_;
  std::filesystem::path file_;
};

// Types `keys`, a space and Return on `robot` with `timing`: one line for the terminal's
// program; when the last key went.
std::chrono::steady_clock::time_point typeLine(TypingRobot& robot, std::vector<TypingRobot::Press> keys,
                                               const TypingRobot::Timing& timing, std::mt19937& random);
// Presses and lets go of Return on `robot`.
void pressReturn(TypingRobot& robot);

}  // namespace morvelt::testing

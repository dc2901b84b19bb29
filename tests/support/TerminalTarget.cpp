/*
 * Runs a terminal on the test desktop whose shell copies typed lines into a file, and reads that
 * file back to tell what arrived. start() builds the command for the chosen application, launches
 * it through the desktop and polls until the file exists and the terminal's window is active and
 * focused. typeLine() or pressReturn() then ends a line, and waitForWritten() compares the file.
 * It lies in the desktop's HOME, which goes when the desktop stops, so read it before then.
 */
#include "support/TerminalTarget.h"

#include <fstream>
#include <sstream>

#include "support/Eventually.h"

namespace morvelt::testing {
namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kSpace = 65, kReturn = 36;

// The program, and the arguments before the command each terminal runs.
std::vector<std::string> commandLine(TerminalApplication application) {
  switch (application) {
    case TerminalApplication::xterm: return {"xterm", "-e"};
    // Without its server (and factory), the window belongs to the process started here.
    case TerminalApplication::xfce4Terminal: return {"xfce4-terminal", "--disable-server", "-x"};
    case TerminalApplication::mateTerminal: return {"mate-terminal", "--disable-factory", "-x"};
    case TerminalApplication::qterminal: return {"qterminal", "-e"};
    case TerminalApplication::konsole: return {"konsole", "--nofork", "-e"};
  }
  // Reached only by a value outside the enum. terminalInstalled() and start() call front() on the
  // result, so a new enumerator needs its own case above, with the option that introduces the
  // command last.
  return {};
}

// Inside single quotes a shell takes everything literally but the quote itself, so each one closes
// the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string terminalApplicationName(TerminalApplication application) {
  switch (application) {
    case TerminalApplication::xterm: return "xterm";
    case TerminalApplication::xfce4Terminal: return "xfce4-terminal";
    case TerminalApplication::mateTerminal: return "mate-terminal";
    case TerminalApplication::qterminal: return "qterminal";
    case TerminalApplication::konsole: return "konsole";
  }
  return "xterm";
}

std::optional<TerminalApplication> terminalApplicationNamed(const std::string& name) {
  for (const auto application : everyTerminalApplication()) {
    if (terminalApplicationName(application) == name) return application;
  }
  return std::nullopt;
}

// Kept by hand: terminalApplicationNamed() searches this list, so it cannot find an enumerator
// left out here.
std::vector<TerminalApplication> everyTerminalApplication() {
  return {TerminalApplication::xterm, TerminalApplication::xfce4Terminal, TerminalApplication::mateTerminal,
          TerminalApplication::qterminal, TerminalApplication::konsole};
}

bool terminalInstalled(TerminalApplication application) {
  return std::filesystem::exists("/usr/bin/" + commandLine(application).front());
}

Result<std::unique_ptr<TerminalTarget>, std::string> TerminalTarget::start(TerminalApplication application,
                                                                           TestDesktop& desktop,
                                                                           std::chrono::milliseconds timeout,
                                                                           bool unlisted) {
  std::unique_ptr<TerminalTarget> target(new TerminalTarget());
  target->application_ = application;
  const std::string name = terminalApplicationName(application);
  target->file_ = desktop.home() / (name + "-typed.txt");
  std::error_code ec;
  // The wait below takes the file's existence as the sign that the shell ran, so one left by an
  // earlier terminal of the same name has to go first.
  std::filesystem::remove(target->file_, ec);
  std::vector<std::string> arguments = commandLine(application);
  if (unlisted) {
    // A copy, not a link: the process's executable goes by the copy's name too.
    const auto copy = desktop.home() / "unlisted-shell";
    std::filesystem::remove(copy, ec);
    std::filesystem::copy_file("/usr/bin/" + arguments.front(), copy, ec);
    if (ec) return fail(name + ": no copy " + copy.string() + ": " + ec.message());
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all, ec);
    arguments.front() = copy.string();
    // xterm's class is its own whatever its name: it is given one.
    if (application == TerminalApplication::xterm)
      arguments.insert(arguments.begin() + 1, {"-class", "Unlisted-shell"});
  }
  // qterminal takes the command as one text, split at blanks but inside double quotes; the
  // others the rest of the arguments.
  const std::string command = "cat > " + shellQuoted(target->file_.string());
  if (application == TerminalApplication::qterminal) {
    arguments.push_back("sh -c \"" + command + "\"");
  } else {
    arguments.insert(arguments.end(), {"sh", "-c", command});
  }
  // A UTF-8 line (Cyrillic typed there, erased by Backspace whole); the toolkits on X11, Qt's
  // with its accessibility on as a session with assistive technologies has it.
  const EnvironmentChanges extra = {{"LANG", std::string("C.UTF-8")},
                                    {"LC_ALL", std::string("C.UTF-8")},
                                    {"GDK_BACKEND", std::string("x11")},
                                    {"QT_QPA_PLATFORM", std::string("xcb")},
                                    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")}};
  auto launched = desktop.launch(arguments, extra);
  if (!launched) return fail(name + ": " + launched.error());
  target->process_ = launched.value();
  const bool ready = eventually(
      [&] {
        // The shell opens the file for its redirection before cat starts; until then no xdotool
        // process is spent on a poll.
        if (!std::filesystem::exists(target->file_)) return false;
        const std::string active = desktop.activeWindow();
        if (active.empty()) return false;
        const auto owner = desktop.xdotool({"getwindowpid", active});
        // The active window counts only when it belongs to the process started here, which is why
        // commandLine() turns off servers and forking. The empty check precedes std::stol, which
        // throws on empty text.
        if (owner.exitStatus != 0 || owner.output.empty() || std::stol(owner.output) != target->process_.pid) {
          return false;
        }
        target->window_ = active;
        const auto focus = desktop.xdotool({"getwindowfocus"});
        return focus.output.substr(0, focus.output.find('\n')) == target->window_;
      },
      timeout, milliseconds(50));
  if (!ready) {
    // Asked before close(), since ending the terminal can change the active window the message
    // names.
    const std::string active = desktop.activeWindow();
    target->close();
    return fail(name + " never ran cat in its window with the focus (active: " + active + ")");
  }
  return target;
}

TerminalTarget::~TerminalTarget() { close(); }

std::string TerminalTarget::written() const {
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the length in bytes ends the wait: for "ab\n" (3 bytes) a file holding "xyz\n" (4) stops it
// at once and the comparison gives false, while a shorter file is polled until the timeout.
bool TerminalTarget::waitForWritten(const std::string& text, std::chrono::milliseconds timeout) const {
  eventually(
      [&] {
        const std::string now = written();
        return now.size() >= text.size();
      },
      timeout);
  return written() == text;
}

// The pid is -1 before a successful launch and again after the reset, so the destructor may follow
// an explicit close(): the second call ends nothing and returns true.
bool TerminalTarget::close() {
  bool gone = true;
  if (process_.pid > 0 && isRunning(process_)) gone = terminate(process_, milliseconds(5000));
  process_ = {};
  return gone;
}

std::chrono::steady_clock::time_point typeLine(TypingRobot& robot, std::vector<TypingRobot::Press> keys,
                                               const TypingRobot::Timing& timing, std::mt19937& random) {
  keys.push_back({kSpace, false});
  keys.push_back({kReturn, false});
  const auto sent = robot.play(TypingRobot::schedule(keys, timing, random));
  // back() needs an element, so the current time stands in when nothing was sent.
  return sent.empty() ? std::chrono::steady_clock::now() : sent.back();
}

void pressReturn(TypingRobot& robot) {
  robot.send(kReturn, true);
  robot.send(kReturn, false);
  robot.sync();
}

}  // namespace morvelt::testing

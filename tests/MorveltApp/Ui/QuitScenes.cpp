/*
 * Brings the program into a chosen state on a headless desktop, ends it by a signal or by killing
 * the X server, and checks what its files still hold. `enter` writes the settings, launches and
 * drives the program; `quit`, `interruptStart` and `loseDisplay` end it through `awaitQuit`, which
 * clears `program_` so that the next scene can begin. `intact` then judges the home folder that
 * the scenes share. The log grows from one run to the next, so `logStart_` marks where the current
 * run begins, and `itemCopied_` remembers that the history owes an item.
 */
#include "QuitScenes.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "Platform/Linux/X11/X11Connection.h"
#include "support/Eventually.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a settings file that cannot be read holds; the program moves it aside.
constexpr std::string_view unreadableSettings = "{\"onboarding.v1\": tru";
constexpr std::string_view copiedText = "what the history keeps across a quit";

// Whether `--clip-check` lists any item.
bool listsItems(const std::string& report) {
  // The heading must begin a line and carry a count other than zero: "останні 3:" and "останні
  // 10:" pass, "останні 0:" does not, and a report without the heading lists nothing.
  return report.find("\nостанні ") != std::string::npos && report.find("\nостанні 0:") == std::string::npos;
}

// Whether the process has begun as the program: it is no longer this test's own fork nor the
// shell that starts it, and the launcher (the `morvelt` a user starts) has run its first
// instruction, which blocks SIGTERM (the kernel runs it a little after its execve). Another
// `morvelt` measured (MORVELT_BENCH_PROGRAM) begins at its execve.
bool begun(pid_t pid) {
  std::error_code ec;
  const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
  const auto exe = std::filesystem::read_symlink(proc / "exe", ec);
  // A link that cannot be read, as when the process is already gone, counts as not begun.
  if (ec || exe == std::filesystem::read_symlink("/proc/self/exe", ec) ||
      exe == std::filesystem::canonical("/bin/sh", ec)) {
    return false;
  }
  if (exe != std::filesystem::canonical(testing::morveltExecutable(), ec)) return true;
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);) {
    // The mask is hexadecimal with signal 1 in its lowest bit, so SIGTERM (15) is bit 14: a mask
    // of 4000 shifted right by 14 gives 1.
    if (line.starts_with("SigBlk:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  }
  return false;
}

}  // namespace

std::string_view name(QuitState state) noexcept {
  switch (state) {
    case QuitState::idle: return "idle";
    case QuitState::historyWaiting: return "history waiting";
    case QuitState::plateShowing: return "plate showing";
    case QuitState::panelOpen: return "panel open";
    case QuitState::historyOpen: return "history open";
    case QuitState::justStarted: return "just started";
    case QuitState::settingsSetAside: return "settings set aside";
    case QuitState::copyInFlight: return "copy in flight";
  }
  // Reached only by a value outside the enumerators; with no `default` above, a compiler can warn
  // when a new state has no name.
  return "?";
}

// The window needs the desktop's environment, so the desktop comes first. On a failure the
// half-built scenes are destroyed with what they already own.
Result<std::unique_ptr<QuitScenes>, std::string> QuitScenes::start() {
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.accessibility = true;
  options.keyringPassword = "test";
  auto desktop = testing::TestDesktop::start(options);
  if (!desktop) return fail(desktop.error());
  std::unique_ptr<QuitScenes> scenes(new QuitScenes());
  scenes->desktop_ = std::move(desktop.value());
  auto window = testing::TestWindowProcess::start(scenes->desktop_->environment(), {"plain"});
  if (!window) return fail(window.error());
  scenes->window_ = std::move(window.value());
  return scenes;
}

// The body runs before the members are destroyed, so the program ends while its desktop still
// stands.
QuitScenes::~QuitScenes() {
  if (program_) testing::terminate(*program_);
}

std::filesystem::path QuitScenes::settingsFile() const {
  return desktop_->home() / ".config" / "morvelt" / "settings.json";
}

testing::EnvironmentChanges QuitScenes::environment() const {
  return {{"LANG", std::string("C.UTF-8")},
          {"LANGUAGE", std::string("en")},
          {"QT_QPA_PLATFORM", std::string("xcb")},
          {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
          {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
          {"GSETTINGS_BACKEND", std::string("keyfile")},
          {"MORVELT_LOG_FILE", (desktop_->home() / "morvelt.log").string()}};
}

std::string QuitScenes::log() const { return testing::readWholeFile(desktop_->home() / "morvelt.log"); }

// Runs the measured program once for its printed report, with DISPLAY given no value. It leaves
// `program_` alone, so it can be used while the program runs, as `copyAnItem` does.
testing::ProgramRun QuitScenes::console(const std::vector<std::string>& arguments) const {
  testing::EnvironmentChanges changes = desktop_->environment();
  changes.emplace_back("DISPLAY", std::nullopt);
  return testing::runProgram(testing::measuredExecutable(), arguments, changes, 30s);
}

void QuitScenes::writeSettings(QuitState state) const {
  std::filesystem::create_directories(settingsFile().parent_path());
  // Copies set aside by an earlier scene go first; otherwise `intact` could take an old one for
  // this run's.
  for (const auto& entry : std::filesystem::directory_iterator(settingsFile().parent_path())) {
    if (entry.path().filename().string().starts_with("settings.json.bak")) std::filesystem::remove(entry.path());
  }
  std::ofstream out(settingsFile(), std::ios::trunc);
  if (state == QuitState::settingsSetAside) {
    out << unreadableSettings;
    return;
  }
  nlohmann::json settings{{"onboarding.v1", true}, {"live-correction-opt-in.v1", true}, {"modules.v1", 3}};
  if (state == QuitState::idle) settings["modules.v1"] = 1;  // without the clipboard history
  // A word is offered at the caret, not replaced (a replaced word shows nothing there).
  if (state == QuitState::plateShowing) settings["aggressiveness.v1"] = "cautious";
  out << settings.dump();
}

std::optional<std::string> QuitScenes::launch(const std::string& line) {
  // Taken before the launch, so that the same line logged by an earlier run is not mistaken for
  // this one's.
  logStart_ = log().size();
  auto record = desktop_->launch({testing::measuredExecutable()}, environment());
  if (!record) return record.error();
  program_ = record.value();
  const auto seen = [&] {
    const std::string text = log();
    return text.size() > logStart_ && text.find(line, logStart_) != std::string::npos;
  };
  // A program that ends while it starts is not waited for.
  testing::eventually([&] { return seen() || !testing::isRunning(*program_); }, 40s);
  // Asked again because the wait also ends on the program's death or the time limit. A program
  // that logged the line and then ended still counts as launched.
  if (seen()) return std::nullopt;
  std::string failure = "the program did not log " + line;
  if (!testing::isRunning(*program_)) {
    // This collects the ended process and clears `program_`. A program that is still running but
    // silent stays in `program_`, and a later `enter` refuses to start beside it.
    const auto ended = awaitQuit(Clock::now());
    failure += " (it ended by itself: status " + std::to_string(ended.exitStatus) + ", signal " +
               std::to_string(ended.signal) + ")";
  }
  return failure + ":\n" + log().substr(logStart_);
}

// Returns nothing once the state is reached, else the reason it was not. Each state waits for its
// own log line before anything is done to the program.
std::optional<std::string> QuitScenes::enter(QuitState state) {
  if (program_) return "the program still runs";
  window_->poll();
  desktop_->xdotool({"mousemove", "1", "1"});
  writeSettings(state);
  switch (state) {
    case QuitState::idle: return launch("tap.");
    case QuitState::historyWaiting: {
      // Taken before the launch, so the start counts towards the four seconds: after a launch of
      // 1.5 s the sleep lasts 2.5 s, after one of 5 s there is none.
      const auto launched = Clock::now();
      if (auto failure = launch("clipboard.swept")) return failure;
      // As a user leaves it: its start long over, the clipboard polled many times since.
      std::this_thread::sleep_until(launched + 4s);
      return std::nullopt;
    }
    case QuitState::justStarted: return launch("app.launched");
    case QuitState::settingsSetAside: return launch("settings.failed");
    case QuitState::historyOpen:
      if (auto failure = launch("clipboard.swept")) return failure;
      return copyAnItem();
    case QuitState::panelOpen:
      if (auto failure = launch("clipboard.swept")) return failure;
      // The item is stored before the chord is pressed, so the panel opens on a history that has
      // something in it.
      if (auto failure = copyAnItem()) return failure;
      return openThePanel();
    case QuitState::plateShowing:
      if (auto failure = launch("tap.started")) return failure;
      return offerALiveCorrection();
    case QuitState::copyInFlight:
      if (auto failure = launch("clipboard.swept")) return failure;
      return startASlowCopy();
  }
  return "no such state";
}

std::optional<std::string> QuitScenes::startASlowCopy() {
  testing::ClipboardClient::Options options;
  options.display = desktop_->display();
  // 409600 bytes in parts of 64 make 6400 parts, at least 32 s at 5 ms each. After the 800 parts
  // waited for below, 28 s or more remain, longer than `awaitQuit` allows, so a program that sat
  // the transfer out would be recorded as killed.
  options.text = std::string(400 * 1024, 'x');
  options.partBytes = 64;
  options.partPause = 5ms;
  // The earlier sender is let go before a new one takes the clipboard. The new one is kept in the
  // member because it has to go on sending after this method returns.
  sender_.reset();
  sender_ = testing::ClipboardClient::copy(options);
  if (!sender_) return "the slow sender did not take the clipboard";
  // The quit comes at least four seconds into the transfer: a part every 5 ms at best.
  if (!testing::eventually([&] { return sender_->partsSent() >= 800; }, 20s)) {
    return "the transfer did not get under way (" + std::to_string(sender_->partsSent()) + " parts):\n" +
           log().substr(logStart_);
  }
  return std::nullopt;
}

std::optional<std::string> QuitScenes::copyAnItem() {
  // The history lies in the home folder that all scenes share, so one copy serves every later
  // scene.
  if (itemCopied_) return std::nullopt;
  auto copier = desktop_->copyToClipboard(std::string(copiedText));
  if (!copier) return copier.error();
  // Stored once the history lists it (the check reads the database beside the running program).
  const bool stored = testing::eventually([&] { return listsItems(console({"--clip-check"}).output); }, 20s, 200ms);
  // Ended on success and failure alike, since nothing else keeps this record, but not before the
  // check, because the text must be served until the history has taken it.
  testing::terminate(copier.value());
  if (!stored) return "the copy did not reach the history:\n" + console({"--clip-check"}).output;
  itemCopied_ = true;
  return std::nullopt;
}

std::optional<std::string> QuitScenes::openThePanel() {
  const auto shown = [&] {
    const auto found = testing::runProgram("/usr/bin/xdotool",
                                           {"search", "--onlyvisible", "--name", "Morvelt clipboard history"},
                                           desktop_->environment(), 5s);
    return !found.output.empty();
  };
  // A panel already on screen would satisfy the wait below without the chord having done anything.
  if (shown()) return "the panel shows before its chord";
  desktop_->xdotool({"key", "--clearmodifiers", "shift+super+v"});
  if (!testing::eventually(shown, 10s)) return "the panel did not open:\n" + log().substr(logStart_);
  return std::nullopt;
}

std::optional<std::string> QuitScenes::offerALiveCorrection() {
  if (!window_->waitForFocus("plain", 5s) && window_->focused() != "plain") return "the test field has no focus";
  // Text left by an earlier scene is selected and deleted, so the word typed below stands alone in
  // the field.
  desktop_->xdotool({"key", "--clearmodifiers", "ctrl+a"});
  desktop_->xdotool({"key", "--clearmodifiers", "BackSpace"});
  if (!window_->waitForText("plain", "", 5s)) return "the test field did not empty";
  // Typed on a keyboard of the user's, as live correction hears it.
  if (!keyboard_) keyboard_ = std::make_unique<testing::UserKeyboard>(desktop_->display());
  // Measured just before typing, so an offer logged earlier in this run does not count.
  const std::size_t from = log().size();
  if (!keyboard_->type("ghbdsn ", 40ms)) return "the user's keyboard did not type";
  if (!testing::eventually([&] { return log().find("hint.offered", from) != std::string::npos; }, 10s)) {
    return "the word was not offered (the field holds [" + window_->text("plain") + "]):\n" + log().substr(logStart_);
  }
  return std::nullopt;
}

QuitScenes::Quit QuitScenes::quit() {
  if (!program_) return {};
  // The clock starts before the signal is sent, so the measured time includes its delivery.
  const auto sent = Clock::now();
  ::kill(program_->pid, SIGTERM);
  return awaitQuit(sent);
}

// Signals the program during its start: `after` counts from the moment it has begun, or, when
// `line` is given, the signal follows that log line and `after` is not used. An outcome left at
// its defaults comes back when a program already runs or the launch fails.
QuitScenes::Quit QuitScenes::interruptStart(int signal, std::chrono::milliseconds after, const std::string& line,
                                            bool backgroundJob) {
  Quit outcome;
  if (program_) return outcome;
  window_->poll();
  writeSettings(QuitState::historyOpen);
  logStart_ = log().size();
  // The shell becomes the program (the same process), which keeps the ignored SIGINT.
  const std::vector<std::string> command = backgroundJob
                                               ? std::vector<std::string>{"/bin/sh", "-c", "trap '' INT; exec \"$0\"",
                                                                          testing::measuredExecutable()}
                                               : std::vector<std::string>{testing::measuredExecutable()};
  // In the shell form the path arrives as `$0`, the first argument behind the script, so its
  // characters need no quoting there.
  auto record = desktop_->launch(command, environment());
  if (!record) return outcome;
  program_ = record.value();
  // Polled without a pause, because a pause would be added to the delay being tested. A signal
  // sent sooner could hit the fork or the shell instead of the program.
  testing::eventually([&] { return begun(program_->pid) || !testing::isRunning(*program_); }, 5s,
                      std::chrono::milliseconds(0));
  const auto launched = Clock::now();
  if (line.empty()) {
    std::this_thread::sleep_until(launched + after);
  } else {
    testing::eventually(
        [&] { return log().find(line, logStart_) != std::string::npos || !testing::isRunning(*program_); }, 40s);
  }
  const auto sent = Clock::now();
  ::kill(program_->pid, signal);
  return awaitQuit(sent);
}

// Gives each device as its id and name, in a set that can be compared before and after a run. The
// set is also empty when the display or the query fails.
std::set<std::pair<int, std::string>> QuitScenes::inputDevices() const {
  std::set<std::pair<int, std::string>> devices;
  const auto connection = x11::X11Connection::open(desktop_->display());
  if (!connection) return devices;
  xcb_connection_t* c = connection->get();
  const auto reply =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return devices;
  for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    const char* name = xcb_input_xi_device_info_name(it.data);
    // The name in the reply is not null-terminated, so its length has to be passed.
    devices.emplace(it.data->deviceid,
                    std::string(name, static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data))));
  }
  return devices;
}

// Kills the X server outright, so the program finds its connection broken with no warning. The
// desktop has no display afterwards, so no further scene can be entered on it.
QuitScenes::Quit QuitScenes::loseDisplay() {
  if (!program_) return {};
  for (auto& process : desktop_->processes()) {
    if (process.name != "Xvfb") continue;
    const auto sent = Clock::now();
    ::kill(process.pid, SIGKILL);
    return awaitQuit(sent);
  }
  return {};
}

// Collects the ended process and sorts its wait status: an exit with 0 gives `exitStatus` 0, a
// death by SIGTERM gives `signal` 15. `program_` must be set on entry.
QuitScenes::Quit QuitScenes::awaitQuit(Clock::time_point sent) {
  Quit outcome;
  const auto raw = testing::awaitChildEnd(program_->pid, 20s);
  outcome.took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
  if (!raw) {
    // Past the 20 s limit the program is ended here and reported as SIGKILL; `took` was read
    // before this and leaves the clean-up out.
    testing::terminate(*program_, 0ms);
    outcome.signal = SIGKILL;
  } else if (WIFEXITED(*raw)) {
    outcome.exitStatus = WEXITSTATUS(*raw);
  } else {
    outcome.signal = WTERMSIG(*raw);
  }
  // The process id may be reused once the process is collected, so it must not be signalled again.
  program_.reset();
  return outcome;
}

std::optional<std::string> QuitScenes::intact(QuitState state) const {
  const std::string settings = testing::readWholeFile(settingsFile());
  if (state == QuitState::settingsSetAside) {
    if (testing::readWholeFile(settingsFile().string() + ".bak") != unreadableSettings)
      return "the unreadable settings are gone";
    // An empty text passes, as the program need not have written new settings yet; anything else
    // must be valid JSON.
    if (!settings.empty() && !nlohmann::json::accept(settings)) return "the new settings file is broken: " + settings;
  } else {
    // Checked first because `parse` throws on malformed text, and a broken file should come back
    // as a message.
    if (!nlohmann::json::accept(settings)) return "the settings file is broken: " + settings;
    const auto json = nlohmann::json::parse(settings);
    // `value` throws on anything but an object, hence the order. A missing key falls back to false
    // and so counts as lost.
    if (!json.is_object() || json.value("onboarding.v1", false) != true ||
        json.value("live-correction-opt-in.v1", false) != true) {
      return "the settings lost what they held: " + settings;
    }
  }
  // The report is searched for the error word as well, so a zero exit status alone does not pass.
  if (const auto rules = console({"--rules"});
      rules.exitStatus != 0 || rules.output.find("помилка") != std::string::npos) {
    return "the rules do not open: " + rules.output;
  }
  const auto history = console({"--clip-check"});
  if (history.exitStatus != 0) return "the history check failed: " + history.output;
  // Only a home folder that was given an item must still list one; scenes that never copied pass
  // with an empty history.
  if (itemCopied_ && !listsItems(history.output)) {
    return "the history lost its item: " + history.output;
  }
  return std::nullopt;
}

}  // namespace morvelt::ui

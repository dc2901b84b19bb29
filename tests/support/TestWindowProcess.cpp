/*
 * Starts a test window program as a child process and follows it through the lines it prints. The
 * ways to start one differ in the command and environment they prepare, and all of them end in
 * run(), which returns a window only once it has said it is ready and the first field asked for
 * has the focus. take() turns the lines into the current focus and a history of texts for each
 * field. After the start, output is read only inside poll() and the waits built on it, so text()
 * and history() answer as of the last read.
 */
#include "support/TestWindowProcess.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace morvelt::testing {

Result<std::unique_ptr<TestWindowProcess>, std::string> TestWindowProcess::start(const EnvironmentChanges& environment,
                                                                                 const std::vector<std::string>& fields,
                                                                                 std::chrono::milliseconds timeout) {
  EnvironmentChanges changes = environment;
  // Qt joins the accessibility bus only when accessibility is on as it starts.
  changes.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  // Keeps the window on the X display, where xdotool can find it, even when the session offers Qt
  // another platform.
  changes.emplace_back("QT_QPA_PLATFORM", "xcb");
  SpawnOptions options;
  options.arguments.push_back(MORVELT_TEST_WINDOW);
  for (const auto& f : fields) options.arguments.push_back(f);
  options.environment = environmentWith(changes);
  return run(std::move(options), fields, timeout);
}

Result<std::unique_ptr<TestWindowProcess>, std::string> TestWindowProcess::startGtk(
    const EnvironmentChanges& environment, const std::vector<std::string>& fields, std::chrono::milliseconds timeout) {
  EnvironmentChanges changes = environment;
  changes.emplace_back("GDK_BACKEND", "x11");
  SpawnOptions options;
  options.arguments = {"/usr/bin/python3", MORVELT_GTK_TEST_WINDOW};
  for (const auto& f : fields) options.arguments.push_back(f);
  options.environment = environmentWith(changes);
  return run(std::move(options), fields, timeout);
}

// The caller prepares the whole command here; `fields` adds nothing to it and only names the focus
// to wait for. With no fields, the ready line alone is enough.
Result<std::unique_ptr<TestWindowProcess>, std::string> TestWindowProcess::watch(SpawnOptions options,
                                                                                 const std::vector<std::string>& fields,
                                                                                 std::chrono::milliseconds timeout) {
  return run(std::move(options), fields, timeout);
}

Result<std::unique_ptr<TestWindowProcess>, std::string> TestWindowProcess::run(SpawnOptions options,
                                                                               const std::vector<std::string>& fields,
                                                                               std::chrono::milliseconds timeout) {
  options.captureOutput = true;
  std::string display;
  for (const auto& variable : options.environment) {
    // The prefix is 8 characters, so "DISPLAY=:7" gives ":7". Matching at position 0 leaves out
    // names that merely end in DISPLAY, such as WAYLAND_DISPLAY. An empty result turns off both
    // the activation and the focus lookup below.
    if (variable.rfind("DISPLAY=", 0) == 0) display = variable.substr(8);
  }
  std::string failure;
  auto spawned = spawn(options, &failure);
  if (!spawned) return fail(std::string("test window did not start: ") + failure);
  std::unique_ptr<TestWindowProcess> window(new TestWindowProcess());
  // From here the object owns the child and its pipe, so each failing return below also ends the
  // process.
  window->process_ = *spawned;
  const auto now = [] { return std::chrono::steady_clock::now(); };
  const auto deadline = now() + timeout;
  // A window manager starved of time now and then leaves a new window unfocused (openbox then
  // keeps the focus on a window of its own): a window that is ready and still not focused a
  // moment later is activated as a pager or a click would, and again each moment it stays so
  // (the window manager may not have taken it in yet); the test's output says so.
  constexpr auto nudgeEvery = std::chrono::seconds(2);
  std::optional<std::chrono::steady_clock::time_point> readyAt, nudgeAt;
  bool ready = false;
  std::string said;  // what the window said, for the failure
  while (now() < deadline) {
    auto until = deadline;
    if (nudgeAt && !display.empty()) until = std::min(until, *nudgeAt);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now());
    // The moment to wait for may already have passed, which would make `left` negative; the wait
    // is at least 1 ms.
    auto line = readLine(window->process_.outputFd, std::max(left, std::chrono::milliseconds(1)));
    if (!line) {
      // No line came. Before the ready line, without a display or with the process gone, there is
      // nothing to activate and the start has failed.
      if (!nudgeAt || display.empty() || !isRunning(window->process_.record)) break;
      // The wait ends up to a millisecond short of the moment asked for: waited for again.
      if (now() < *nudgeAt) continue;
      nudgeAt = now() + nudgeEvery;
      const EnvironmentChanges on{{"DISPLAY", display}};
      const auto found = runProgram("/usr/bin/xdotool", {"search", "--pid", std::to_string(window->pid())}, on,
                                    std::chrono::milliseconds(5000));
      // The search prints one id per line; the first is taken, and no match leaves it empty.
      const auto id = found.output.substr(0, found.output.find('\n'));
      if (!id.empty())
        (void)runProgram("/usr/bin/xdotool", {"windowactivate", id}, on, std::chrono::milliseconds(5000));
      std::cerr << "test window: not focused " << std::chrono::duration_cast<std::chrono::seconds>(now() - *readyAt).count()
                << " s after it was ready; activated\n";
      continue;
    }
    // Only the first ready line sets the clock; a repeated one would put the activation off again.
    if (line->rfind("ready ", 0) == 0 && !ready) {
      ready = true;
      readyAt = now();
      nudgeAt = *readyAt + nudgeEvery;
    }
    if (said.size() < 400) said += (said.empty() ? "" : "; ") + *line;
    window->take(*line);
    // "secret=password" is awaited as "secret", and a name without '=' is compared whole. The
    // focus line may come before or after the ready line, since both are remembered.
    if (ready && (fields.empty() || window->focused_ == fields.front().substr(0, fields.front().find('=')))) {
      return window;
    }
  }
  // Asked while `window` still exists, because its destructor ends the process.
  const bool running = isRunning(window->process_.record);
  std::string how = running ? "did not become ready within " + std::to_string(timeout.count() / 1000) + " s"
                            : std::string("ended as it started");
  // Where the desktop's focus was instead, for the failure.
  if (running && !display.empty()) {
    const auto named = [&](const char* which) {
      auto run = runProgram("/usr/bin/xdotool", {which, "getwindowname"}, {{"DISPLAY", display}},
                            std::chrono::milliseconds(5000));
      while (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
      return run.exitStatus == 0 ? "\"" + run.output + "\"" : std::string("none");
    };
    how += "; the focus was in " + named("getwindowfocus") + ", the active window " + named("getactivewindow");
  }
  return fail("test window " + how + (said.empty() ? std::string() : " (it said: " + said + ")"));
}

TestWindowProcess::~TestWindowProcess() {
  if (process_.outputFd >= 0) close(process_.outputFd);
  terminate(process_.record, std::chrono::milliseconds(2000));
}

void TestWindowProcess::take(const std::string& line) {
  if (line.rfind("text ", 0) == 0) {
    // The search starts after "text ", so "text plain hello world" gives the field "plain" and the
    // text "hello world". A field name therefore cannot contain a space, while the text can.
    const auto space = line.find(' ', 5);
    const std::string field = line.substr(5, space == std::string::npos ? std::string::npos : space - 5);
    texts_[field].push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
  } else if (line.rfind("focus ", 0) == 0) {
    focused_ = line.substr(6);
  } else if (line.rfind("blur ", 0) == 0) {
    ++focusLosses_;
    // When the next field's focus line arrives before this blur, the newer focus is kept.
    if (focused_ == line.substr(5)) focused_.clear();
  }
}

void TestWindowProcess::poll(std::chrono::milliseconds wait) {
  // Waits up to `wait` for the first bytes, then takes whatever else is already there.
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd p{process_.outputFd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(process_.outputFd, buffer, sizeof buffer);
    // Zero means the output has ended.
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        take(pending_);
        pending_.clear();
      } else {
        // An unfinished line stays in pending_ for the next call, so a report split between two
        // reads is still taken whole.
        pending_.push_back(buffer[i]);
      }
    }
    timeout = 0;
  }
}

// Empty both for a field that never reported and for one that was cleared; history() tells them
// apart.
std::string TestWindowProcess::text(const std::string& field) const {
  const auto it = texts_.find(field);
  return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> TestWindowProcess::history(const std::string& field) const {
  const auto it = texts_.find(field);
  return it == texts_.end() ? std::vector<std::string>() : it->second;
}

namespace {

// Reads the window's reports until `done` holds; false when `timeout` passes first.
template <class Done>
bool readUntil(TestWindowProcess& window, Done done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reads once before the first check, so reports already waiting count even with a zero timeout.
  window.poll();
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    window.poll(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

}  // namespace

// Compares with the latest text only: if "ab" and "abc" arrive in one read, a wait for "ab" misses
// it, though history() holds both.
bool TestWindowProcess::waitForText(const std::string& field, const std::string& text,
                                    std::chrono::milliseconds timeout) {
  return readUntil(
      *this, [&] { return this->text(field) == text; }, timeout);
}

bool TestWindowProcess::waitForFocus(const std::string& field, std::chrono::milliseconds timeout) {
  return readUntil(
      *this, [&] { return focused_ == field; }, timeout);
}

}  // namespace morvelt::testing

#include "support/TestDesktop.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <xcb/xcb.h>

#include "Platform/Base/UniqueCPtr.h"
#include "support/Eventually.h"

namespace morvelt::testing {
namespace {

// The lines of a file the stand-in browser writes, empty ones left out.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

using std::chrono::milliseconds;

std::string join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out += parts[i];
  }
  return out;
}

std::string seconds(milliseconds wait) { return std::to_string((wait.count() + 999) / 1000) + " s"; }

std::string randomToken() {
  std::random_device device;
  std::ostringstream out;
  out << std::hex << device() << device();
  return out.str();
}

// The pid an X server wrote into its lock file, or nothing.
std::optional<pid_t> lockHolder(const std::string& displayNumber) {
  std::ifstream in("/tmp/.X" + displayNumber + "-lock");
  long pid = 0;
  if (!(in >> pid)) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// True when a client can connect to the Unix socket.
bool acceptsConnections(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Whether the X server on the Unix socket answers a client's connection setup with success
// before `deadline`.
bool servesClients(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  bool served = false;
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Least significant byte first, protocol 11.0, no authorisation.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, setup, sizeof setup) == static_cast<ssize_t>(sizeof setup)) {
      for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) continue;
        unsigned char status = 0;
        served = ready > 0 && ::read(fd, &status, 1) == 1 && status == 1;
        break;
      }
    }
  }
  ::close(fd);
  return served;
}

// Every process whose environment carries the marker, with its start time.
std::vector<ProcessRecord> markedProcesses(const std::string& marker) {
  std::vector<ProcessRecord> found;
  const std::string needle = "MORVELT_TEST_DESKTOP=" + marker;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) continue;
    std::ifstream in("/proc/" + name + "/environ", std::ios::binary);
    if (!in) continue;
    std::string entryText;
    bool marked = false;
    while (std::getline(in, entryText, '\0')) {
      if (entryText == needle) {
        marked = true;
        break;
      }
    }
    if (!marked) continue;
    ProcessRecord record;
    record.pid = pid;
    const auto start = processStartTime(pid);
    if (!start) continue;
    record.startTime = *start;
    std::ifstream comm("/proc/" + name + "/comm");
    std::getline(comm, record.name);
    if (isRunning(record)) found.push_back(record);
  }
  ::closedir(proc);
  return found;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
  const auto reply = makeUniqueCPtr(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_NONE);
}

xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  const auto reply = makeUniqueCPtr(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return XCB_NONE;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether a window manager runs the screen: it names an EWMH check window that names itself,
// and owns the screen's WM_S0 selection (fluxbox takes none, `selection` false).
bool windowManagerRuns(xcb_connection_t* c, bool selection) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (selection) {
    const auto owner =
        makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, "WM_S0")), nullptr));
    if (!owner || owner->owner == XCB_NONE) return false;
  }
  const xcb_atom_t check = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t named = windowProperty(c, root, check);
  return named != XCB_NONE && windowProperty(c, named, check) == named;
}

// A small window that takes no input, mapped until the window manager manages it (gives it a
// WM_STATE), then destroyed. Openbox names itself running before it is through starting, and a
// window mapped in that time stays unmapped for good (a tray host's panel started at once, beside
// busy loops: 5 of 17 starts). It never focuses a probe that takes no input, so it names none active. A probe not managed
// within 200 ms is followed by another one.
bool windowManagerManagesAWindow(xcb_connection_t* c, std::chrono::milliseconds timeout) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t state = atomNamed(c, "WM_STATE");
  const auto managed = [&](xcb_window_t window) {
    const auto reply =
        makeUniqueCPtr(xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, state, 0, 1), nullptr));
    return reply && xcb_get_property_value_length(reply.get()) == 4;
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // WM_HINTS: no input, the normal state.
    const std::uint32_t hints[9] = {1 | 2, 0, 1, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(c, probe);
    xcb_flush(c);
    const bool taken = eventually([&] { return managed(probe); }, milliseconds(200));
    xcb_destroy_window(c, probe);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (taken) return true;
  }
  return false;
}

// A small window mapped until the window manager names it active, then destroyed: a window
// manager that got that far manages and focuses the windows that come after it (fluxbox names
// its check window before it manages any). A window manager may take a window mapped while it
// starts without focusing it (openbox does), so a window not named within 200 ms is followed by
// another one. Some go on naming a destroyed window active: the connection stays open while the
// desktop lives, so that no later client's window gets the probe's id.
bool windowManagerTakesAWindow(xcb_connection_t* c, std::chrono::milliseconds timeout) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t active = atomNamed(c, "_NET_ACTIVE_WINDOW");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const std::string title = "Morvelt window manager probe";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    // WM_HINTS: it takes input, and starts in the normal state.
    const std::uint32_t hints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(c, probe);
    xcb_flush(c);
    const bool named = eventually([&] { return windowProperty(c, screen->root, active) == probe; }, milliseconds(200));
    xcb_destroy_window(c, probe);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (named) return true;
  }
  return false;
}

// A configuration for i3 of its own: i3 without one starts a wizard that grabs the keyboard.
constexpr const char* i3Configuration =
    "# The test desktop's i3: its defaults, without the first-run wizard and the bar.\n"
    "font pango:DejaVu Sans Mono 8\n";

}  // namespace

std::string windowManagerName(WindowManagerKind kind) {
  switch (kind) {
    case WindowManagerKind::openbox: return "openbox";
    case WindowManagerKind::metacity: return "metacity";
    case WindowManagerKind::mutter: return "mutter";
    case WindowManagerKind::xfwm4: return "xfwm4";
    case WindowManagerKind::i3: return "i3";
    case WindowManagerKind::kwin: return "kwin_x11";
    case WindowManagerKind::fluxbox: return "fluxbox";
    case WindowManagerKind::none: return "none";
  }
  return "none";
}

std::string inputMethodName(InputMethodKind kind) {
  switch (kind) {
    case InputMethodKind::none: return "none";
    case InputMethodKind::ibus: return "ibus";
    case InputMethodKind::fcitx5: return "fcitx5";
  }
  return "none";
}

std::optional<InputMethodKind> inputMethodNamed(const std::string& name) {
  for (const auto kind : {InputMethodKind::none, InputMethodKind::ibus, InputMethodKind::fcitx5}) {
    if (inputMethodName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<WindowManagerKind> windowManagerNamed(const std::string& name) {
  if (name == "kwin") return WindowManagerKind::kwin;
  for (const auto kind : everyWindowManager()) {
    if (windowManagerName(kind) == name) return kind;
  }
  if (name == "none") return WindowManagerKind::none;
  return std::nullopt;
}

std::vector<WindowManagerKind> everyWindowManager() {
  return {WindowManagerKind::openbox, WindowManagerKind::metacity, WindowManagerKind::mutter, WindowManagerKind::xfwm4,
          WindowManagerKind::i3,      WindowManagerKind::kwin,     WindowManagerKind::fluxbox};
}

TestDesktopOptions TestDesktopOptions::threeLanguageKeyboard() {
  TestDesktopOptions options;
  options.layouts = {"us", "ua", "ru"};
  options.variants = {"", "winkeys", ""};
  return options;
}

Result<std::unique_ptr<TestDesktop>, std::string> TestDesktop::start(const TestDesktopOptions& options) {
  std::unique_ptr<TestDesktop> desktop(new TestDesktop());
  if (auto failure = desktop->startAll(options)) {
    desktop->stop();
    return fail(*failure);
  }
  return desktop;
}

TestDesktop::~TestDesktop() { stop(); }

void TestDesktop::setVariable(const std::string& name, const std::string& value) {
  for (auto& [n, v] : environment_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  environment_.emplace_back(name, value);
}

std::optional<std::string> TestDesktop::startAll(const TestDesktopOptions& options) {
  marker_ = std::to_string(::getpid()) + "-" + randomToken();
  startTimeout_ = options.startTimeout;
  std::string pattern = (std::filesystem::temp_directory_path() / "morvelt-desktop-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a private HOME";
  root_ = pattern;
  std::error_code ec;
  for (const char* dir : {".local/share", ".config", ".cache", ".local/state", "runtime"}) {
    std::filesystem::create_directories(root_ / dir, ec);
  }
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all, ec);

  environment_ = {
      {"MORVELT_TEST_DESKTOP", marker_},
      {"HOME", root_.string()},
      {"XDG_DATA_HOME", (root_ / ".local/share").string()},
      {"XDG_CONFIG_HOME", (root_ / ".config").string()},
      {"XDG_CACHE_HOME", (root_ / ".cache").string()},
      {"XDG_STATE_HOME", (root_ / ".local/state").string()},
      {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
      // Until a bus of our own runs, no program may start (and leave behind) one.
      {"DBUS_SESSION_BUS_ADDRESS", std::string("disabled:")},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      // The user's own session, when the tests run inside one, is no part of this desktop: a
      // toolkit would pick the desktop integration the machine has installed for it (a Qt or
      // GTK theme, an input method) or talk to its session manager.
      {"XDG_CURRENT_DESKTOP", std::nullopt},
      {"XDG_SESSION_DESKTOP", std::nullopt},
      {"DESKTOP_SESSION", std::nullopt},
      {"GNOME_DESKTOP_SESSION_ID", std::nullopt},
      {"KDE_FULL_SESSION", std::nullopt},
      {"KDE_SESSION_VERSION", std::nullopt},
      {"SESSION_MANAGER", std::nullopt},
      {"QT_QPA_PLATFORMTHEME", std::nullopt},
      {"QT_STYLE_OVERRIDE", std::nullopt},
      {"QT_IM_MODULE", std::nullopt},
      {"GTK_IM_MODULE", std::nullopt},
      {"XMODIFIERS", std::nullopt},
      {"GTK_MODULES", std::nullopt},
      {"GTK_THEME", std::nullopt},
  };

  if (auto failure = installBrowser()) return failure;

  const bool wantBus = options.sessionBus || options.accessibility || options.assistiveTechnologies ||
                       options.keyringPassword.has_value() || options.inputMethod != InputMethodKind::none;
  if (options.display) {
    if (auto failure = startDisplay(options)) return failure;
  }
  // The bus starts before any X client, so the services it activates see this desktop.
  if (wantBus) {
    if (auto failure = startBus()) return failure;
  }
  if (options.display) {
    if (auto failure = applyLayouts(options)) return failure;
    if (options.windowManager) {
      if (auto failure = startWindowManager(options)) return failure;
    }
  } else if (!options.layouts.empty() || options.windowManager) {
    return "layouts and a window manager need the display";
  }
  if (options.accessibility || options.assistiveTechnologies) {
    if (auto failure = activateAccessibility(options)) return failure;
  }
  if (options.assistiveTechnologies) {
    if (auto failure = enableAssistiveTechnologies(options)) return failure;
  }
  if (options.keyringPassword) {
    if (auto failure = startKeyring(options)) return failure;
  }
  if (options.inputMethod != InputMethodKind::none) {
    if (!options.display) return "an input method needs the display";
    if (auto failure = startInputMethod(options)) return failure;
  }
  if (options.exportEnvironment) {
    for (const auto& [name, value] : environment_) {
      const char* old = std::getenv(name.c_str());
      savedVariables_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    exported_ = true;
  }
  return std::nullopt;
}

// The desktop's web browser: a script that adds each address it is handed to a file, and its
// environment to another (the newest one's). Every way
// a program finds the default browser leads to it: the desktop entry that mimeapps.list names for
// web addresses (xdg-open, GIO) and BROWSER (Qt where there is no xdg-open), so a browser the
// machine has is never started, and a machine without one has this one.
std::optional<std::string> TestDesktop::installBrowser() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path script = root_ / "browser" / "morvelt-test-browser";
  const fs::path entries = root_ / ".local/share/applications";
  fs::create_directories(script.parent_path(), ec);
  fs::create_directories(entries, ec);
  {
    std::ofstream out(script);
    // The environment first: once an address is listed, the environment it came with is there.
    out << "#!/bin/sh\nenv > '" << (root_ / "opened-environment").string()
        << "'\nfor address in \"$@\"; do printf '%s\\n' \"$address\" >> '" << (root_ / "opened-addresses").string()
        << "'; done\n";
  }
  fs::permissions(script, fs::perms::owner_all, ec);
  std::ofstream(entries / "morvelt-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n";
  std::ofstream(root_ / ".config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=morvelt-test-browser.desktop\n"
         "x-scheme-handler/https=morvelt-test-browser.desktop\ntext/html=morvelt-test-browser.desktop\n";
  if (ec) return "cannot make the stand-in browser: " + ec.message();
  setVariable("BROWSER", script.string());
  setVariable("DEFAULT_BROWSER", script.string());
  return std::nullopt;
}

std::vector<std::string> TestDesktop::openedEnvironment() const { return linesOf(root_ / "opened-environment"); }

std::vector<std::string> TestDesktop::openedAddresses() const { return linesOf(root_ / "opened-addresses"); }

std::optional<std::string> TestDesktop::startDisplay(const TestDesktopOptions& options) {
  // Display numbers are claimed through their lock files, so that other X servers on the
  // machine (and parallel test runs) see them taken. Start at a number spread by our pid.
  const int first = 100 + static_cast<int>(::getpid() % 400);
  std::string lastFailure = "no free display";
  for (int n = first, tries = 0; tries < 40; ++n, ++tries) {
    const std::string number = std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists("/tmp/.X" + number + "-lock", ec)) continue;
    SpawnOptions spawnOptions;
    // -noreset keeps the keymap when the last client disconnects.
    spawnOptions.arguments = {"Xvfb", ":" + number, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"};
    spawnOptions.environment = childEnvironment();
    auto spawned = spawn(spawnOptions, &lastFailure);
    if (!spawned) return "Xvfb: " + lastFailure;
    started_.push_back(spawned->record);
    ProcessRecord& server = started_.back();
    // Ready when the lock names our server and it serves a client; lost when the server ended
    // (another one won the race for the number). Its socket takes connections long before it
    // serves them: it first sets up its screen and its keyboard (compiles the keymap), seconds
    // on a busy machine, which a client that connected early would wait out.
    const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    bool lost = false;
    const bool listening = eventually(
        [&] {
          if (!isRunning(server)) return lost = true;
          return lockHolder(number) == server.pid && acceptsConnections(socket);
        },
        options.startTimeout);
    const bool ready = listening && !lost && servesClients(socket, deadline);
    if (!ready && !lost) lost = !isRunning(server);
    if (ready) {
      display_ = ":" + number;
      setVariable("DISPLAY", display_);
      return std::nullopt;
    }
    lastFailure = lost ? "display :" + number + " was taken"
                       : "Xvfb :" + number + " did not come up within " + seconds(options.startTimeout);
    terminate(server);
    started_.pop_back();
    if (!lost) break;
  }
  return "Xvfb: " + lastFailure;
}

std::optional<std::string> TestDesktop::startBus() {
  SpawnOptions spawnOptions;
  spawnOptions.arguments = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"};
  spawnOptions.environment = childEnvironment();
  spawnOptions.reportFd = 3;
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return "dbus-daemon: " + failure;
  started_.push_back(spawned->record);
  auto address = readLine(spawned->reportFd, startTimeout_);
  ::close(spawned->reportFd);
  if (!address || address->empty()) {
    return isRunning(started_.back()) ? "dbus-daemon did not report its address within " + seconds(startTimeout_)
                                      : std::string("dbus-daemon ended as it started");
  }
  busAddress_ = *address;
  setVariable("DBUS_SESSION_BUS_ADDRESS", busAddress_);
  return std::nullopt;
}

std::optional<std::string> TestDesktop::applyLayouts(const TestDesktopOptions& options) {
  if (options.layouts.empty() && options.xkbOptions.empty()) return std::nullopt;
  std::vector<std::string> args;
  if (!options.layouts.empty()) {
    args = {"-layout", join(options.layouts, ',')};
    if (!options.variants.empty()) {
      args.emplace_back("-variant");
      args.push_back(join(options.variants, ','));
    }
  }
  if (!options.xkbOptions.empty()) {
    args.emplace_back("-option");
    args.push_back(options.xkbOptions);
  }
  // The X server compiles the keymap (xkbcomp) before setxkbmap ends: seconds on a busy machine.
  const auto run = runProgram("/usr/bin/setxkbmap", args, environment_, options.startTimeout);
  if (run.exitStatus != 0) {
    return "setxkbmap " + join(args, ' ') + " failed: " + describeFailure(run, options.startTimeout) +
           (isRunning(started_.front()) ? "" : " (Xvfb has ended)");
  }
  return std::nullopt;
}

std::optional<std::string> TestDesktop::startWindowManager(const TestDesktopOptions& options) {
  const WindowManagerKind kind = options.windowManagerKind;
  if (kind == WindowManagerKind::none) return std::nullopt;
  const std::string name = windowManagerName(kind);
  SpawnOptions spawnOptions;
  EnvironmentChanges changes = environment_;
  switch (kind) {
    case WindowManagerKind::openbox: spawnOptions.arguments = {"openbox", "--sm-disable"}; break;
    case WindowManagerKind::metacity: spawnOptions.arguments = {"metacity", "--sm-disable"}; break;
    case WindowManagerKind::mutter: spawnOptions.arguments = {"mutter", "--x11", "--replace", "--sm-disable"}; break;
    case WindowManagerKind::xfwm4: spawnOptions.arguments = {"xfwm4", "--replace", "--sm-client-disable"}; break;
    case WindowManagerKind::i3: {
      const auto config = root_ / ".config" / "i3" / "config";
      std::error_code ec;
      std::filesystem::create_directories(config.parent_path(), ec);
      std::ofstream(config) << i3Configuration;
      spawnOptions.arguments = {"i3", "-c", config.string()};
      break;
    }
    case WindowManagerKind::kwin:
      spawnOptions.arguments = {"kwin_x11", "--replace"};
      changes.emplace_back("QT_QPA_PLATFORM", std::string("xcb"));
      break;
    case WindowManagerKind::fluxbox: {
      // Its style sets a wallpaper with a viewer Debian does not install, and the message that it
      // failed takes the focus from the window a test opened; no wallpaper then.
      const auto overlay = root_ / ".fluxbox" / "overlay";
      std::error_code ec;
      std::filesystem::create_directories(overlay.parent_path(), ec);
      std::ofstream(overlay) << "background: none\n";
      spawnOptions.arguments = {"fluxbox"};
      break;
    }
    case WindowManagerKind::none: break;
  }
  spawnOptions.environment = environmentWith(changes);
  const auto began = std::chrono::steady_clock::now();
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return name + ": " + failure;
  started_.push_back(spawned->record);
  const ProcessRecord manager = spawned->record;
  UniqueCPtr<xcb_connection_t, xcb_disconnect> connection(xcb_connect(display_.c_str(), nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) return "no connection to " + display_;
  bool ended = false;
  const bool ready = eventually(
      [&] {
        if (!isRunning(manager)) return ended = true;
        return windowManagerRuns(connection.get(), kind != WindowManagerKind::fluxbox);
      },
      options.startTimeout);
  if (ended) return name + " ended as it started";
  if (!ready) return name + " did not become the window manager within " + seconds(options.startTimeout);
  // Openbox, every test's window manager for years, is asked only to manage a window: a probe it
  // focused would leave it naming a window that is gone active.
  if (kind == WindowManagerKind::openbox) {
    if (!windowManagerManagesAWindow(connection.get(), options.startTimeout)) {
      return name + " did not manage a new window within " + seconds(options.startTimeout);
    }
  } else if (!windowManagerTakesAWindow(connection.get(), options.startTimeout)) {
    return name + " did not name a new window active within " + seconds(options.startTimeout);
  }
  probeConnection_ = connection.release();
  windowManager_ = kind;
  windowManagerStartTime_ = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
  return std::nullopt;
}

std::optional<std::string> TestDesktop::activateAccessibility(const TestDesktopOptions& options) {
  const auto run = runProgram(
      "/usr/bin/dbus-send",
      {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"}, environment_,
      options.startTimeout);
  if (run.exitStatus != 0 || run.output.find("unix:") == std::string::npos) {
    return "the accessibility bus did not start: " +
           (run.exitStatus == 0 ? "it gave no address: " + run.output : describeFailure(run, options.startTimeout));
  }
  return std::nullopt;
}

std::optional<std::string> TestDesktop::enableAssistiveTechnologies(const TestDesktopOptions& options) {
  const auto run = runProgram(
      "/usr/bin/dbus-send",
      {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
       "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"},
      environment_, options.startTimeout);
  if (run.exitStatus != 0) {
    return "the session's accessibility status stayed off: " + describeFailure(run, options.startTimeout);
  }
  const auto read = runProgram("/usr/bin/dbus-send",
                               {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled"},
                               environment_, options.startTimeout);
  if (read.output.find("boolean true") == std::string::npos) return "the session's accessibility status reads off";
  return std::nullopt;
}

bool TestDesktop::nameHasOwner(const std::string& name) const {
  const auto run = runProgram("/usr/bin/dbus-send",
                              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                              environment_, milliseconds(2000));
  return run.exitStatus == 0 && run.output.find("boolean true") != std::string::npos;
}

std::optional<std::string> TestDesktop::startInputMethod(const TestDesktopOptions& options) {
  SpawnOptions spawnOptions;
  std::string name;
  std::string module;
  if (options.inputMethod == InputMethodKind::ibus) {
    // The plain US engine over the system's own layouts, as GNOME sets it up; no panel (it
    // would switch the layouts itself) and no emoji picker.
    for (const std::vector<std::string>& setting :
         {std::vector<std::string>{"use-system-keyboard-layout", "true"},
          std::vector<std::string>{"preload-engines", "['xkb:us::eng']"}}) {
      const auto run = runProgram("/usr/bin/gsettings", {"set", "org.freedesktop.ibus.general", setting[0], setting[1]},
                                  environment_, options.startTimeout);
      if (run.exitStatus != 0) return "gsettings could not set IBus up: " + describeFailure(run, options.startTimeout);
    }
    spawnOptions.arguments = {"ibus-daemon", "--replace", "--xim", "--panel=disable", "--emoji-extension=disable"};
    name = "org.freedesktop.IBus";
    module = "ibus";
  } else {
    // Its US keyboard alone, and the system's layouts left as they are; neither its clipboard
    // nor its IBus stand-in.
    std::error_code ec;
    std::filesystem::create_directories(root_ / ".config/fcitx5/conf", ec);
    std::ofstream(root_ / ".config/fcitx5/profile")
        << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
           "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[GroupOrder]\n0=Default\n";
    std::ofstream(root_ / ".config/fcitx5/conf/xcb.conf") << "Allow Overriding System XKB Settings=False\n";
    spawnOptions.arguments = {"fcitx5", "--replace", "--disable=clipboard,notificationitem,kimpanel,ibusfrontend,wayland,waylandim"};
    name = "org.fcitx.Fcitx5";
    module = "fcitx";
  }
  spawnOptions.environment = childEnvironment();
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return spawnOptions.arguments[0] + ": " + failure;
  started_.push_back(spawned->record);
  const ProcessRecord daemon = spawned->record;
  bool ended = false;
  const bool ready = eventually(
      [&] {
        if (!isRunning(daemon)) return ended = true;
        return nameHasOwner(name);
      },
      options.startTimeout);
  if (ended) return spawnOptions.arguments[0] + " ended as it started";
  if (!ready) return spawnOptions.arguments[0] + " did not take " + name + " within " + seconds(options.startTimeout);
  setVariable("GTK_IM_MODULE", module);
  setVariable("QT_IM_MODULE", module);
  setVariable("XMODIFIERS", "@im=" + module);
  return std::nullopt;
}

std::optional<std::string> TestDesktop::startKeyring(const TestDesktopOptions& options) {
  return launchKeyring(*options.keyringPassword, false);
}

std::optional<std::string> TestDesktop::replaceKeyring(const std::optional<std::string>& password) {
  return launchKeyring(password, true);
}

std::optional<std::string> TestDesktop::launchKeyring(const std::optional<std::string>& password, bool replace) {
  SpawnOptions spawnOptions;
  // In the foreground it stays our child; the password arrives on standard input.
  spawnOptions.arguments = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
  if (replace) spawnOptions.arguments.emplace_back("--replace");
  if (password) {
    spawnOptions.arguments.emplace_back("--unlock");
    spawnOptions.standardInput = *password;
  }
  spawnOptions.environment = childEnvironment();
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return "gnome-keyring-daemon: " + failure;
  started_.push_back(spawned->record);
  const ProcessRecord daemon = spawned->record;
  // Ready when the service's name is this daemon's (a replaced one lets it go as it ends).
  bool ended = false;
  const bool ready = eventually(
      [&] {
        if (!isRunning(daemon)) return ended = true;
        const auto run = runProgram(
            "/usr/bin/dbus-send",
            {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.secrets"},
            environment_, milliseconds(5000));
        return run.exitStatus == 0 && run.output.find("uint32 " + std::to_string(daemon.pid)) != std::string::npos;
      },
      startTimeout_);
  if (ended) return "the keyring ended as it started";
  if (!ready) return "the keyring did not take the secrets service within " + seconds(startTimeout_);
  return std::nullopt;
}

Result<ProcessRecord, std::string> TestDesktop::launch(const std::vector<std::string>& arguments,
                                                       const EnvironmentChanges& extra) {
  EnvironmentChanges changes = environment_;
  changes.insert(changes.end(), extra.begin(), extra.end());
  SpawnOptions spawnOptions;
  spawnOptions.arguments = arguments;
  spawnOptions.environment = environmentWith(changes);
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return fail(failure);
  started_.push_back(spawned->record);
  return spawned->record;
}

Result<ProcessRecord, std::string> TestDesktop::launchTrayHost() {
  auto trayer = launch({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                        "--SetDockType", "true"});
  if (!trayer) return trayer;
  UniqueCPtr<xcb_connection_t, xcb_disconnect> connection(xcb_connect(display_.c_str(), nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) return fail("no connection to " + display_);
  xcb_connection_t* c = connection.get();
  const xcb_atom_t selection = atomNamed(c, "_NET_SYSTEM_TRAY_S0");
  const std::regex panelLine("(0x[0-9a-f]+) \"panel\": \\(\"panel\" \"trayer\"\\)");
  const auto up = [&] {
    const auto owner = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE) return false;
    const auto tree = runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, environment_, std::chrono::seconds(10));
    std::smatch panel;
    if (!std::regex_search(tree.output, panel, panelLine)) return false;
    const auto id = static_cast<xcb_window_t>(std::stoul(panel[1].str(), nullptr, 16));
    const auto attributes =
        makeUniqueCPtr(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  };
  if (!eventually(up, std::chrono::seconds(20), milliseconds(50))) {
    return fail(std::string(isRunning(trayer.value()) ? "trayer did not take the tray selection and map its panel within 20 s"
                                                      : "trayer ended as it started"));
  }
  return trayer;
}

Result<ProcessRecord, std::string> TestDesktop::copyToClipboard(const std::string& text,
                                                                const std::string& target) const {
  UniqueCPtr<xcb_connection_t, xcb_disconnect> connection(xcb_connect(display_.c_str(), nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) return fail("no connection to " + display_);
  xcb_connection_t* c = connection.get();
  const xcb_atom_t clipboard = atomNamed(c, "CLIPBOARD");
  const auto owner = [&] {
    const auto reply = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_NONE);
  };
  const xcb_window_t before = owner();
  SpawnOptions spawnOptions;
  spawnOptions.arguments = {"xclip", "-selection", "clipboard", "-quiet"};
  if (!target.empty()) spawnOptions.arguments.insert(spawnOptions.arguments.end(), {"-t", target});
  spawnOptions.environment = environmentWith(environment_);
  spawnOptions.standardInput = text;
  std::string failure;
  auto spawned = spawn(spawnOptions, &failure);
  if (!spawned) return fail(failure);
  // Once xclip owns the clipboard (it takes it once it has read the whole text, and answers
  // every request from then on): what comes next (a paste typed at once) must not meet a
  // clipboard that xclip, still starting, does not own yet. It is not read back to know it: a
  // large copy goes in parts, and while xclip sends one reader its parts it drops every other
  // request (the program's, that reads the same copy at the same time); a reader stopped
  // halfway leaves it waiting for that reader for good.
  const bool owns = eventually(
      [&] {
        const xcb_window_t now = owner();
        return now != XCB_NONE && now != before;
      },
      std::chrono::seconds(10));
  if (!owns) {
    terminate(spawned->record);
    return fail(std::string("xclip did not take the clipboard"));
  }
  return spawned->record;
}

ProgramRun TestDesktop::xdotool(const std::vector<std::string>& arguments) const {
  return runProgram("/usr/bin/xdotool", arguments, environment_, std::chrono::seconds(20));
}

std::string TestDesktop::activeWindow() const {
  const auto active = xdotool({"getactivewindow"});
  return active.exitStatus == 0 ? active.output.substr(0, active.output.find('\n')) : std::string();
}

std::vector<ProcessRecord> TestDesktop::processes() const {
  std::vector<ProcessRecord> out;
  for (const auto& r : started_) {
    if (isRunning(r)) out.push_back(r);
  }
  if (!marker_.empty()) {
    for (const auto& r : markedProcesses(marker_)) {
      const bool known = std::any_of(out.begin(), out.end(), [&](const ProcessRecord& o) { return o.pid == r.pid; });
      if (!known) out.push_back(r);
    }
  }
  return out;
}

bool TestDesktop::stop() {
  if (stopped_) return true;
  stopped_ = true;
  bool allGone = true;
  auto endStrays = [&] {
    if (marker_.empty()) return;
    for (auto& r : markedProcesses(marker_)) {
      const bool ours = std::any_of(started_.begin(), started_.end(), [&](const ProcessRecord& s) {
        return s.pid == r.pid && s.startTime == r.startTime;
      });
      if (!ours) allGone = terminate(r) && allGone;
    }
  };
  // What the bus activated for us first, then our own processes in reverse order.
  endStrays();
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) allGone = terminate(*it) && allGone;
  endStrays();
  started_.clear();
  if (probeConnection_ != nullptr) xcb_disconnect(probeConnection_);
  probeConnection_ = nullptr;

  if (exported_) {
    for (const auto& [name, value] : savedVariables_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    exported_ = false;
  }
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  return allGone;
}

}  // namespace morvelt::testing

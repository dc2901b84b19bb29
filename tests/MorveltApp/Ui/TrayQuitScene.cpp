#include "TrayQuitScene.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/Linux/Atspi/AtspiBus.h"
#include "TrayIcons.h"
#include "TrayMenuRows.h"
#include "support/ClipboardClient.h"
#include "support/Eventually.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

}  // namespace

Result<std::unique_ptr<TrayQuitScene>, std::string> TrayQuitScene::start() {
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.accessibility = true;
  options.keyringPassword = "test";
  // The accessibility bus is read from this process.
  options.exportEnvironment = true;
  auto desktop = testing::TestDesktop::start(options);
  if (!desktop) return fail(desktop.error());
  std::unique_ptr<TrayQuitScene> scene(new TrayQuitScene());
  scene->desktop_ = std::move(desktop.value());
  scene->x11_ = x11::X11Connection::open(scene->desktop_->display());
  if (!scene->x11_) return fail(std::string("the display cannot be reached"));
  auto trayer = scene->desktop_->launchTrayHost();
  if (!trayer) return fail(trayer.error());
  return scene;
}

TrayQuitScene::~TrayQuitScene() {
  stopCopying();
  if (program_) testing::terminate(*program_);
  focus_.reset();
}

std::string TrayQuitScene::log() const { return testing::readWholeFile(desktop_->home() / "morvelt.log"); }

bool TrayQuitScene::key(const std::string& keys) const {
  return desktop_->xdotool({"key", "--clearmodifiers", keys}).exitStatus == 0;
}

std::string TrayQuitScene::focusedName() const {
  const auto focus = focus_ ? focus_->current() : std::nullopt;
  if (!focus || !program_ || focus->pid != program_->pid || focus->role != traymenu::kMenuItemRole) return {};
  return traymenu::property(*focus_->bus(), focus->object, "Name");
}

// Read from the server itself: a viewable window of the program's process that stands over the
// others, a child of the root that the window manager leaves alone (override-redirect), and is
// no tooltip. Qt marks its menus as normal windows. The copier's windows come and go every few
// milliseconds; a window gone while it is read is passed over (xdotool's search, which walks the
// window tree, ends with an error at such a window and names none).
bool TrayQuitScene::menuShown() const {
  if (!program_) return false;
  xcb_connection_t* c = x11_->get();
  const xcb_atom_t processAtom = x11_->atom("_NET_WM_PID");
  const xcb_atom_t typeAtom = x11_->atom("_NET_WM_WINDOW_TYPE");
  const xcb_atom_t tooltip = x11_->atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
  const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, x11_->root()), nullptr));
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const auto count = static_cast<std::size_t>(xcb_query_tree_children_length(tree.get()));
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  for (std::size_t i = 0; i < count; ++i) asked.push_back(xcb_get_window_attributes(c, children[i]));
  bool shown = false;
  for (std::size_t i = 0; i < count; ++i) {
    const auto attributes = makeUniqueCPtr(xcb_get_window_attributes_reply(c, asked[i], nullptr));
    if (shown || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !attributes->override_redirect)
      continue;
    if (x11_->cardinal(children[i], processAtom) != static_cast<std::uint32_t>(program_->pid)) continue;
    const auto types = x11_->cardinals(children[i], typeAtom, XCB_ATOM_ATOM);
    shown = std::ranges::find(types, tooltip) == types.end();
  }
  return shown;
}

void TrayQuitScene::startCopying(std::chrono::milliseconds interval) {
  copies_ = 0;
  copying_ = true;
  copier_ = std::thread([this, interval, display = desktop_->display(), run = tries_] {
    std::deque<std::unique_ptr<testing::ClipboardClient>> clients;
    auto next = Clock::now();
    for (int i = 0; copying_; ++i) {
      auto client = testing::ClipboardClient::copy(
          {display, "try " + std::to_string(run) + " copy " + std::to_string(i), std::nullopt, true});
      if (client) {
        clients.push_back(std::move(client));
        ++copies_;
      }
      while (clients.size() > 2) clients.pop_front();
      next += interval;
      std::this_thread::sleep_until(next);
    }
  });
}

int TrayQuitScene::stopCopying() {
  copying_ = false;
  if (copier_.joinable()) copier_.join();
  return copies_;
}

TrayQuitScene::Try TrayQuitScene::quitThroughTheMenu(std::chrono::milliseconds interval) {
  Try outcome;
  ++tries_;
  const auto folder = desktop_->home() / ".config" / "morvelt";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << R"({"onboarding.v1": true, "modules.v1": 3})";
  const std::size_t logStart = log().size();
  desktop_->xdotool({"mousemove", "1", "1"});
  auto launched = desktop_->launch({testing::measuredExecutable()}, {{"LANG", std::string("C.UTF-8")},
                                                 {"LANGUAGE", std::string("en")},
                                                 {"QT_QPA_PLATFORM", std::string("xcb")},
                                                 {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
                                                 {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                                                 {"MORVELT_LOG_FILE", (desktop_->home() / "morvelt.log").string()}});
  if (!launched) {
    outcome.failure = launched.error();
    return outcome;
  }
  program_ = launched.value();
  const auto failed = [&](const std::string& why) {
    stopCopying();
    testing::terminate(*program_);
    program_.reset();
    focus_.reset();
    outcome.failure = why + ":\n" + log().substr(std::min(logStart, log().size()));
    return outcome;
  };
  if (!testing::eventually([&] { return log().find("clipboard.swept", logStart) != std::string::npos; }, 60s)) {
    return failed("the clipboard history did not start");
  }
  // The program's icon, once the tray host has taken it in (TrayIcons.h). The host lays its panel
  // out again as an icon docks: the place is read until two reads agree.
  const auto iconNow = [&]() -> std::optional<std::pair<int, int>> {
    const auto tree = testing::runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, desktop_->environment(), 10s);
    const auto icons = dockedIcons(tree.output, "morvelt");
    if (icons.empty()) return std::nullopt;
    return std::pair{icons.back().x + icons.back().width / 2, icons.back().y + icons.back().height / 2};
  };
  std::optional<std::pair<int, int>> icon;
  testing::eventually(
      [&] {
        const auto last = icon;
        icon = iconNow();
        return icon && icon == last;
      },
      15s, 300ms);
  if (!icon) return failed("the tray shows no icon of the program");

  // Watched from the moment the program is on the accessibility bus.
  focus_ = atspi::AtspiFocusWatcher::start(atspi::AtspiBus::connect());
  if (!focus_) return failed("the accessibility bus cannot be watched");
  startCopying(interval);
  if (!testing::eventually([&] { return copies_ >= 3; }, 10s)) return failed("the copies did not start");
  // A click a starved host or program missed is made again where the icon stands then.
  const bool opened = testing::eventually(
      [&] {
        if (const auto at = iconNow()) icon = at;
        desktop_->xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "3"});
        return testing::eventually([&] { return menuShown(); }, 3s);
      },
      15s);
  if (!opened) return failed("the menu did not open");
  // Up from the opened menu chooses its last row; a key that came before the menu took the
  // keyboard is pressed again, and from another row the way down leads to the last one.
  const bool onQuit = testing::eventually(
      [&] {
        const std::string focused = focusedName();
        if (focused == "Quit") return true;
        key(focused.empty() ? "Up" : "Down");
        return testing::eventually([&] { return focusedName() != focused; }, 1s) && focusedName() == "Quit";
      },
      15s, 10ms);
  if (!onQuit) {
    const auto focus = focus_ ? focus_->current() : std::nullopt;
    return failed("the menu's Quit row did not take the keyboard (the focus: " +
                  (focus ? "process " + std::to_string(focus->pid) + ", role " + std::to_string(focus->role) + ", [" +
                               traymenu::property(*focus_->bus(), focus->object, "Name") + "]"
                         : std::string("none")) +
                  ")");
  }
  // Copies arrive under the open menu before Return.
  const int underTheMenu = copies_;
  if (!testing::eventually([&] { return copies_ >= underTheMenu + 5; }, 10s)) {
    return failed("the copies stopped");
  }
  const auto pressed = Clock::now();
  key("Return");
  const auto raw = testing::awaitChildEnd(program_->pid, 20s);
  outcome.took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pressed);
  outcome.copiesUnderTheMenu = stopCopying() - underTheMenu;
  if (!raw) {
    testing::terminate(*program_, 0ms);
  } else {
    outcome.ended = true;
    if (WIFEXITED(*raw)) outcome.exitStatus = WEXITSTATUS(*raw);
    else outcome.signal = WTERMSIG(*raw);
  }
  program_.reset();
  focus_.reset();
  return outcome;
}

}  // namespace morvelt::ui

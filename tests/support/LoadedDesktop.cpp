#include "support/LoadedDesktop.h"

#include <chrono>

namespace morvelt::testing {
namespace {

using std::chrono::milliseconds;

// One part of a desktop's work (DesktopLoad.py), once it says it runs.
Result<std::unique_ptr<TestWindowProcess>, std::string> startWork(const TestDesktop& desktop,
                                                                  const std::vector<std::string>& arguments,
                                                                  const std::vector<std::string>& fields) {
  SpawnOptions options;
  options.arguments = {"/usr/bin/python3", MORVELT_DESKTOP_LOAD};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.environment = environmentWith(desktop.environment());
  options.environment.emplace_back("GDK_BACKEND=x11");
  return TestWindowProcess::watch(std::move(options), fields, milliseconds(60000));
}

// Types running text into the focused window without pause, clearing it now and then.
constexpr const char* typist =
    "while :; do xdotool type --delay 20 'the quick brown fox jumps over the lazy dog while the build runs "
    "and the call goes on '; xdotool key ctrl+a BackSpace; done";

}  // namespace

Result<std::unique_ptr<LoadedDesktop>, std::string> LoadedDesktop::start(const LoadedDesktopOptions& options) {
  std::unique_ptr<LoadedDesktop> loaded(new LoadedDesktop());
  loaded->options_ = options;
  for (int i = 0; i < options.desktops; ++i) {
    TestDesktopOptions desktopOptions;
    desktopOptions.windowManager = true;
    desktopOptions.assistiveTechnologies = options.accessibilityClient;
    desktopOptions.sessionBus = true;
    auto started = TestDesktop::start(desktopOptions);
    if (!started) return fail("loaded desktop " + std::to_string(i + 1) + ": " + started.error());
    Desktop desktop{std::move(started.value()), nullptr, {}};
    if (options.redrawing || options.typing) {
      auto window = startWork(*desktop.desktop, {"window"}, {"plain"});
      if (!window) return fail("loaded desktop " + std::to_string(i + 1) + "'s window: " + window.error());
      desktop.window = std::move(window.value());
    }
    if (options.typing) {
      auto launched = desktop.desktop->launch({"/bin/sh", "-c", typist});
      if (!launched) return fail("loaded desktop " + std::to_string(i + 1) + "'s typist: " + launched.error());
    }
    if (options.accessibilityClient) {
      auto reader = startWork(*desktop.desktop, {"reader"}, {});
      if (!reader) return fail("loaded desktop " + std::to_string(i + 1) + "'s reader: " + reader.error());
      desktop.work.push_back(std::move(reader.value()));
    }
    if (options.disk || options.megabytesEach > 0) {
      auto writer = startWork(*desktop.desktop,
                              {"disk", options.disk ? desktop.desktop->home().string() : std::string("-"),
                               std::to_string(std::max(0, options.megabytesEach))},
                              {});
      if (!writer) return fail("loaded desktop " + std::to_string(i + 1) + "'s writer: " + writer.error());
      desktop.work.push_back(std::move(writer.value()));
    }
    loaded->desktops_.push_back(std::move(desktop));
  }
  if (options.busyLoops > 0) loaded->hogs_.emplace(options.busyLoops);
  return loaded;
}

LoadedDesktop::~LoadedDesktop() {
  hogs_.reset();
  // The work before its desktop, the last desktop first.
  while (!desktops_.empty()) {
    desktops_.back().work.clear();
    desktops_.back().window.reset();
    desktops_.back().desktop.reset();
    desktops_.pop_back();
  }
}

std::string LoadedDesktop::describe() const {
  std::string work;
  auto add = [&](bool on, const std::string& what) {
    if (on) work += (work.empty() ? "" : ", ") + what;
  };
  add(options_.typing, "typing");
  add(options_.redrawing, "redrawing");
  add(options_.accessibilityClient, "accessibility");
  add(options_.megabytesEach > 0, std::to_string(options_.megabytesEach) + " MB");
  add(options_.disk, "disk");
  std::string out = std::to_string(options_.desktops) + " desktops (" + work + " each)";
  if (options_.busyLoops > 0) out += ", " + std::to_string(options_.busyLoops) + " busy loops";
  return out;
}

int LoadedDesktop::running() const {
  int n = 0;
  for (const auto& desktop : desktops_) n += static_cast<int>(desktop.desktop->processes().size());
  return n;
}

}  // namespace morvelt::testing

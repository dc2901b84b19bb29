// The corrections through the whole program, on a headless desktop with the real `morvelt`
// running and the Qt test window in front, keys sent with XTest and the field's text read from
// the window's own reports. Targets: from the space after a six-letter word typed in the wrong
// layout to the replacement visible, under 100 ms; from the correct chord let go to a
// 64-character last word corrected, under 150 ms; from the convert chord let go to a
// 500-character selection converted, under 300 ms.
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/Keyboard/KeyCodes.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

// Mac key codes of the keys the benchmarks press.
constexpr std::uint16_t kG = 5, kH = 4, kB = 11, kD = 2, kS = 1, kN = 45, kK = 40, kL = 37, kA = 0, kSpace = 49,
                        kDelete = 51;

// The program on a desktop of its own.
class World {
 public:
  explicit World(bool liveCorrection) {
    auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    options.accessibility = true;
    options.keyringPassword = "bench";
    options.exportEnvironment = true;
    auto started = testing::TestDesktop::start(options);
    if (!started) {
      failure = started.error();
      return;
    }
    desktop = std::move(started.value());
    auto opened = testing::TestWindowProcess::start(desktop->environment(), {"plain"});
    if (!opened) {
      failure = opened.error();
      return;
    }
    window = std::move(opened.value());
    const auto config = desktop->home() / ".config" / "morvelt";
    std::filesystem::create_directories(config);
    std::ofstream(config / "settings.json")
        << (liveCorrection ? R"({"onboarding.v1": true, "live-correction-opt-in.v1": true})"
                           : R"({"onboarding.v1": true})");
    log = desktop->home() / "morvelt.log";
    auto env = desktop->environment();
    env.insert(env.end(), {{"LANGUAGE", std::string("en")},
                           {"QT_QPA_PLATFORM", std::string("xcb")},
                           {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                           {"MORVELT_LOG_FILE", log.string()}});
    auto program = desktop->launch({testing::morveltExecutable().string()}, env);
    if (!program) {
      failure = program.error();
      return;
    }
    const std::string ready = liveCorrection ? "tap.started" : "tap.refused";
    if (!testing::eventually([&] { return logText().find(ready) != std::string::npos; }, 30s)) {
      failure = "the program did not get ready: " + logText();
      return;
    }
    connection = xcb_connect(desktop->display().c_str(), nullptr);
  }
  ~World() {
    if (connection != nullptr) xcb_disconnect(connection);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  [[nodiscard]] std::string logText() const {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Sends one key event by the key's position and waits until the server has taken it.
  void send(std::uint16_t macKey, bool press) {
    const auto keycode = static_cast<std::uint8_t>(keyboard::rawValue(*keyboard::xKeycode(macKey)));
    xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  void sendKeycode(std::uint8_t keycode, bool press) {
    xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  void tap(std::uint16_t macKey) {
    send(macKey, true);
    send(macKey, false);
    std::this_thread::sleep_for(8ms);
  }
  // Control+A, Delete: an empty field.
  bool clear() {
    sendKeycode(kControlL, true);
    tap(kA);
    sendKeycode(kControlL, false);
    tap(kDelete);
    return window->waitForText("plain", "", 5s);
  }
  // Presses Ctrl+Alt and the key and lets go; returns when the server has the last release.
  void chord(std::uint16_t key) {
    sendKeycode(kControlL, true);
    sendKeycode(kAltL, true);
    send(key, true);
    send(key, false);
    sendKeycode(kAltL, false);
    sendKeycode(kControlL, false);
  }
  bool typeText(const std::string& text) {
    return desktop->xdotool({"type", "--delay", "2", text}).exitStatus == 0 && window->waitForText("plain", text, 20s);
  }

  static constexpr std::uint8_t kControlL = 37;
  static constexpr std::uint8_t kAltL = 64;

  std::string failure;
  std::unique_ptr<testing::TestDesktop> desktop;
  std::unique_ptr<testing::TestWindowProcess> window;
  std::filesystem::path log;
  xcb_connection_t* connection = nullptr;
};

void report(benchmark::State& state, std::vector<double> latencies) {
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) return;
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
  state.counters["max_ms"] = latencies.back();
}

void SpaceToReplacementThroughTheProgram(benchmark::State& state) {
  World world(true);
  if (!world.failure.empty()) {
    state.SkipWithError(world.failure.c_str());
    return;
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto key : {kG, kH, kB, kD, kS, kN}) world.tap(key);
    if (!world.window->waitForText("plain", "ghbdsn", 5s)) {
      state.SkipWithError("the typed word did not show");
      return;
    }
    std::this_thread::sleep_for(100ms);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    world.send(kSpace, true);
    world.send(kSpace, false);
    const bool replaced = world.window->waitForText("plain", "привіт ", 5s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    if (!replaced) {
      state.SkipWithError(("no replacement: " + world.window->text("plain")).c_str());
      return;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    // The display and its caret watch go with the next keys; a pause keeps rounds apart.
    std::this_thread::sleep_for(300ms);
    world.clear();
    std::this_thread::sleep_for(200ms);
    state.ResumeTiming();
  }
  report(state, latencies);
}
BENCHMARK(SpaceToReplacementThroughTheProgram)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

World& chordWorld() {
  static World world(false);
  return world;
}

void ChordToCorrected(benchmark::State& state, std::uint16_t key, const std::string& typed, bool selectAll,
                      const std::string& expected) {
  World& world = chordWorld();
  if (!world.failure.empty()) {
    state.SkipWithError(world.failure.c_str());
    return;
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    world.clear();
    if (!world.typeText(typed)) {
      state.SkipWithError("the text did not show");
      return;
    }
    if (selectAll) {
      world.sendKeycode(World::kControlL, true);
      world.tap(kA);
      world.sendKeycode(World::kControlL, false);
    }
    std::this_thread::sleep_for(200ms);
    world.chord(key);
    state.ResumeTiming();
    // Timed from the chord let go.
    const auto start = std::chrono::steady_clock::now();
    const bool corrected = world.window->waitForText("plain", expected, 5s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    if (!corrected) {
      state.SkipWithError(("not corrected: " + world.window->text("plain")).c_str());
      return;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    std::this_thread::sleep_for(300ms);
    state.ResumeTiming();
  }
  report(state, latencies);
}

std::string repeated(const std::string& piece, std::size_t characters) {
  std::string out;
  while (out.size() < characters) out += piece;
  return out.substr(0, characters);
}

void ChordToLastWord64(benchmark::State& state) {
  // "привіт" typed on the English layout, 64 characters in one word.
  const std::string typed = repeated("ghbdsn", 64);
  std::string expected;
  const std::string corrected = "привіт";
  for (std::size_t i = 0; i < 64; ++i) {
    // Each Latin letter becomes one Cyrillic letter (two bytes).
    expected += corrected.substr((i % 6) * 2, 2);
  }
  ChordToCorrected(state, kK, typed, false, expected);
}
BENCHMARK(ChordToLastWord64)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void ChordToSelection500(benchmark::State& state) {
  // 71 words and a word's start, 500 characters, selected and converted (Ctrl+Alt+L).
  const std::string typed = repeated("ghbdsn ", 500);
  std::string expected;
  for (const char c : typed) {
    const std::string latin = "ghbdsn";
    const std::string cyrillic = "привіт";
    const auto at = latin.find(c);
    expected += at == std::string::npos ? std::string(1, c) : cyrillic.substr(at * 2, 2);
  }
  ChordToCorrected(state, kL, typed, true, expected);
}
BENCHMARK(ChordToSelection500)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

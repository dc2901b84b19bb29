// From the space that ends a word typed in the wrong layout to the replacement visible in
// another application's line edit, on a headless desktop (target: under 150 ms for a
// six-letter word).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "LiveTapHarness.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

void SpaceToReplacementVisible(benchmark::State& state) {
  testing::TestDesktopOptions options;
  options.layouts = {"us", "ua", "ru"};
  options.variants = {"", "winkeys", ""};
  options.windowManager = true;
  options.accessibility = true;
  options.exportEnvironment = true;
  auto desktop = testing::TestDesktop::start(options);
  if (!desktop) {
    state.SkipWithError(desktop.error().c_str());
    return;
  }
  auto window = testing::TestWindowProcess::start(desktop.value()->environment(), {"plain"});
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  zyn::LiveTapHarness harness;
  auto started = harness.start();
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  // The user's keys: a poster whose posts the tap does not know as the program's own.
  linux_desktop::LinuxKeyEventPoster::Options userOptions;
  userOptions.ownEvents = std::make_shared<linux_desktop::OwnEventRecord>();
  linux_desktop::LinuxKeyEventPoster user(userOptions);
  auto keys = user.createSource(0);
  const auto tap = [&](std::uint16_t key, std::uint64_t flags = 0) {
    keys->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, key, flags, "", 0}, EventTapLocation::hid);
    keys->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, key, flags, "", 0}, EventTapLocation::hid);
    std::this_thread::sleep_for(5ms);
  };
  // g h b d s n on their key positions.
  const std::uint16_t word[] = {0x05, 0x04, 0x0B, 0x02, 0x01, 0x2D};
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    window.value()->poll(50ms);
    for (const auto k : word) tap(k);
    if (!window.value()->waitForText("plain", "ghbdsn", 5s)) {
      state.SkipWithError("typed word not seen");
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    tap(0x31);
    const bool replaced = window.value()->waitForText("plain", "привіт ", 5s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    if (!replaced) {
      state.SkipWithError(("no replacement: " + window.value()->text("plain")).c_str());
      return;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    // Empty the field for the next round (Control+A, then Backspace).
    tap(0x00, EventFlags::control);
    tap(0x33);
    window.value()->waitForText("plain", "", 5s);
    std::this_thread::sleep_for(100ms);
    state.ResumeTiming();
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
  }
}
BENCHMARK(SpaceToReplacementVisible)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// Locating the caret of a Qt line edit in another process over AT-SPI, through the whole ladder
// (target: under 20 ms typically), and the bound when the program does not answer (a stopped
// process: one read's time-out of 0.2 s, after which the process is left alone).
#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "Platform/Linux/Atspi/AtspiCaretReader.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

struct World {
  std::unique_ptr<testing::TestDesktop> desktop;
  std::unique_ptr<testing::TestWindowProcess> window;
  std::shared_ptr<atspi::AtspiBus> bus;
  std::shared_ptr<atspi::AtspiFocusWatcher> focus;
};

World& world() {
  static World w = [] {
    World out;
    testing::TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    options.exportEnvironment = true;
    auto started = testing::TestDesktop::start(options);
    if (!started) {
      std::fprintf(stderr, "no test desktop: %s\n", started.error().c_str());
      std::exit(1);
    }
    out.desktop = std::move(started.value());
    auto window = testing::TestWindowProcess::start(out.desktop->environment(), {"plain", "secret=password"});
    if (!window) {
      std::fprintf(stderr, "no test window: %s\n", window.error().c_str());
      std::exit(1);
    }
    out.window = std::move(window.value());
    out.desktop->xdotool({"type", "--delay", "5", "ghbdsn "});
    out.window->waitForText("plain", "ghbdsn ", 10s);
    out.bus = atspi::AtspiBus::connect();
    out.focus = atspi::AtspiFocusWatcher::start(out.bus);
    return out;
  }();
  return w;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(benchmark::State& state, const std::vector<double>& ms) {
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p95_ms"] = percentile(ms, 0.95);
  state.counters["max_ms"] = percentile(ms, 1.0);
}

// The ladder against the focused field; `withWatcher` uses the focus watcher's element (as the
// application does), otherwise each read walks the window for it.
void Locate(benchmark::State& state, bool withWatcher) {
  World& w = world();
  atspi::AtspiCaretReader reader({w.bus, withWatcher ? w.focus : nullptr, {}});
  app::CaretLocator locator(reader, [] { return 800.0; });
  const std::int32_t pid = w.window->pid();
  for (int i = 0; i < 100 && !reader.selectedRange(pid); ++i) std::this_thread::sleep_for(10ms);
  std::vector<double> ms;
  int precise = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto anchor = locator.locate(pid, "", ScreenRect{1216, 756, 24, 20});
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(elapsed);
    state.SetIterationTime(elapsed / 1000.0);
    if (anchor.isPrecise()) ++precise;
  }
  report(state, ms);
  state.counters["precise"] = precise;
}
BENCHMARK_CAPTURE(Locate, withFocusWatcher, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(Locate, walkingTheWindow, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A stopped process: the first read runs out of its time, the rest of the ladder is not asked.
void LocateInAStoppedProcess(benchmark::State& state) {
  World& w = world();
  atspi::AtspiCaretReader reader({w.bus, w.focus, {}});
  app::CaretLocator locator(reader, [] { return 800.0; });
  const std::int32_t pid = w.window->pid();
  std::vector<double> ms;
  for (auto _ : state) {
    kill(pid, SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    const auto anchor = locator.locate(pid, "", ScreenRect{1216, 756, 24, 20});
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGCONT);
    ms.push_back(elapsed);
    state.SetIterationTime(elapsed / 1000.0);
    benchmark::DoNotOptimize(anchor);
    state.PauseTiming();
    std::this_thread::sleep_for(atspi::AtspiCaretReader::unresponsivePause + 100ms);
    state.ResumeTiming();
  }
  report(state, ms);
}
BENCHMARK(LocateInAStoppedProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

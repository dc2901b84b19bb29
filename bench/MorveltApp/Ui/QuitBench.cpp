// Quitting the program as a logout does (SIGTERM) in each state a user leaves it in: idle, idle
// with the clipboard history waiting for a copy some seconds after the start, a plate at the
// caret, the history panel open, the clipboard history running, only just started, after its
// settings file went aside, and while the history reads a large copy that comes in parts of 64
// bytes. Per state, over MORVELT_QUIT_RUNS quits (20 by
// default): SIGTERM to the process's end at the 50th and 95th percentiles and the slowest, the
// quits that did not end with status 0 (a crash among them), and those after which the history,
// the rules or the settings were not whole; each quit's time on standard error. Target: well
// under a second (under two with a copy in flight), and none of either.
// MORVELT_BENCH_PROGRAM names another `morvelt` to measure (an older build, for comparison).
//
// Signals in the start: MORVELT_START_SIGNALS starts (60 by default), each sent SIGTERM, SIGINT
// or SIGHUP in turn at moments spread evenly over the first 1.5 s, on a quiet machine and beside
// busy loops at twice the cores: the ends with status 0 (target: all), by the signal or not at
// all, and the signal to the process's end at the 50th percentile and the slowest, and how many
// took over a second (target: none).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MorveltApp/Ui/QuitScenes.h"
#include "support/Percentile.h"
#include "support/Process.h"

namespace {

using morvelt::ui::QuitScenes;
using morvelt::ui::QuitState;

// A count from the environment, at least one, else `fallback`.
int countFrom(const char* variable, int fallback) {
  const char* text = std::getenv(variable);
  return text != nullptr ? std::max(1, std::atoi(text)) : fallback;
}

void BM_Quit(benchmark::State& state, QuitState quitState) {
  const int runs = countFrom("MORVELT_QUIT_RUNS", 20);
  auto started = QuitScenes::start();
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  auto& scenes = *started.value();
  std::vector<double> milliseconds;
  int failedQuits = 0;
  int notWhole = 0;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      if (auto failure = scenes.enter(quitState)) {
        state.SkipWithError(failure->c_str());
        scenes.quit();
        return;
      }
      const auto quit = scenes.quit();
      milliseconds.push_back(static_cast<double>(quit.took.count()) / 1000.0);
      if (quit.exitStatus != 0) {
        ++failedQuits;
        std::fprintf(stderr, "%s: quit %d ended with status %d, signal %d\n", std::string(name(quitState)).c_str(),
                     i + 1, quit.exitStatus, quit.signal);
      }
      if (auto broken = scenes.intact(quitState)) {
        ++notWhole;
        std::fprintf(stderr, "%s: after quit %d: %s\n", std::string(name(quitState)).c_str(), i + 1, broken->c_str());
      }
    }
  }
  std::string each;
  for (const double ms : milliseconds) each += " " + std::to_string(static_cast<long long>(ms));
  std::fprintf(stderr, "%s: each quit (ms):%s\n", std::string(name(quitState)).c_str(), each.c_str());
  state.counters["p50_ms"] = morvelt::testing::percentile(milliseconds, 0.50);
  state.counters["p95_ms"] = morvelt::testing::percentile(milliseconds, 0.95);
  state.counters["max_ms"] = morvelt::testing::percentile(milliseconds, 1.0);
  state.counters["quits"] = static_cast<double>(milliseconds.size());
  state.counters["failed_quits"] = failedQuits;
  state.counters["not_whole"] = notWhole;
}
BENCHMARK_CAPTURE(BM_Quit, idle, QuitState::idle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, history_waiting, QuitState::historyWaiting)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, plate_showing, QuitState::plateShowing)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, panel_open, QuitState::panelOpen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, history_open, QuitState::historyOpen)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, just_started, QuitState::justStarted)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, settings_set_aside, QuitState::settingsSetAside)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Quit, copy_in_flight, QuitState::copyInFlight)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_SignalAtStart(benchmark::State& state, bool busy) {
  const int runs = countFrom("MORVELT_START_SIGNALS", 60);
  auto started = QuitScenes::start();
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  auto& scenes = *started.value();
  std::optional<morvelt::testing::CpuHogs> hogs;
  if (busy) hogs.emplace(2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};
  std::vector<double> milliseconds;
  int statusZero = 0;
  int bySignal = 0;
  int overASecond = 0;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      const int signal = signals[i % 3];
      const auto after = std::chrono::milliseconds(1500 * i / runs);
      const auto ended = scenes.interruptStart(signal, after);
      const double took = static_cast<double>(ended.took.count()) / 1000.0;
      milliseconds.push_back(took);
      if (took > 1000.0) ++overASecond;
      if (ended.exitStatus == 0) {
        ++statusZero;
      } else {
        if (ended.signal != 0 && ended.signal != SIGKILL) ++bySignal;
        std::fprintf(stderr, "signal %d at %lld ms: status %d, signal %d, %.0f ms\n", signal,
                     static_cast<long long>(after.count()), ended.exitStatus, ended.signal, took);
      }
    }
  }
  state.counters["starts"] = static_cast<double>(milliseconds.size());
  state.counters["status_0"] = statusZero;
  state.counters["by_signal"] = bySignal;
  state.counters["p50_ms"] = morvelt::testing::percentile(milliseconds, 0.50);
  state.counters["max_ms"] = morvelt::testing::percentile(milliseconds, 1.0);
  state.counters["over_1s"] = overASecond;
}
BENCHMARK_CAPTURE(BM_SignalAtStart, quiet, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SignalAtStart, busy, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

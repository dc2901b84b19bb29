// Quit from the tray menu while another client copies every 100 ms (and every 30 ms): the menu
// opened from the icon, its "Quit" row chosen with the keyboard while copies arrive under the
// open menu. Over MORVELT_TRAY_QUIT_TRIES tries (10 by default): how many ended the program with
// status 0, and Return to the program's end at the 50th percentile and the slowest. Target:
// every try. MORVELT_BENCH_PROGRAM names another `morvelt` to measure (an older build).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MorveltApp/Ui/TrayQuitScene.h"
#include "support/Percentile.h"

namespace {

using morvelt::ui::TrayQuitScene;

void BM_TrayQuitWhileCopying(benchmark::State& state) {
  const auto interval = std::chrono::milliseconds(state.range(0));
  state.SetLabel("a copy every " + std::to_string(interval.count()) + " ms");
  const char* triesText = std::getenv("MORVELT_TRAY_QUIT_TRIES");
  const int tries = triesText != nullptr ? std::max(1, std::atoi(triesText)) : 10;
  auto started = TrayQuitScene::start();
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  auto& scene = *started.value();
  int quit = 0;
  int made = 0;
  std::vector<double> milliseconds;
  for (auto _ : state) {
    for (int i = 0; i < tries; ++i) {
      const auto outcome = scene.quitThroughTheMenu(interval);
      if (!outcome.failure.empty()) {
        std::fprintf(stderr, "try %d not made: %s\n", i + 1, outcome.failure.c_str());
        continue;
      }
      ++made;
      if (outcome.ended && outcome.exitStatus == 0) {
        ++quit;
        milliseconds.push_back(static_cast<double>(outcome.took.count()) / 1000.0);
      } else {
        std::fprintf(stderr, "try %d: %s (status %d, signal %d)\n", i + 1,
                     outcome.ended ? "ended otherwise" : "still running 20 s after Return", outcome.exitStatus,
                     outcome.signal);
      }
    }
  }
  state.counters["tries"] = made;
  state.counters["quit"] = quit;
  state.counters["p50_ms"] = morvelt::testing::percentile(milliseconds, 0.50);
  state.counters["max_ms"] = morvelt::testing::percentile(milliseconds, 1.0);
}
BENCHMARK(BM_TrayQuitWhileCopying)->Arg(100)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The clipboard service over a history of 100,000 items: start (to running with the menu's
// rows, and with the first sweep), the panel's 60 newest rows, the usage figure, and the
// resident memory of a process that holds the service (a probe process, so the figure is not the
// benchmark's own). On a private X server: a copy by another client to its row in the service's
// recent list (the copy's change notice starts the monitor's tick).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ClipboardBenchHistory.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace {

using namespace morvelt;
using Steady = std::chrono::steady_clock;
constexpr int kItems = 100'000;

// The history, written once per process.
const std::filesystem::path& history() {
  static morvelt::testing::TempFolder folder{"morvelt-bench-clipboard-"};
  static const bool filled = [] {
    bench::fillHistory(folder.path(), kItems);
    return true;
  }();
  (void)filled;
  return folder.path();
}

void percentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = ms.back();
}

// The start's upkeep (the first sweep, then the icon backfill's list of sources, one long
// statement over every live item) is left to finish, so the figures are those of a running
// service; the time the first query waited is reported apart.
template <class Ask>
double firstAnswer(bench::BenchDesktop& desktop, Ask ask) {
  bool answered = false;
  const auto start = Steady::now();
  ask([&] { answered = true; });
  desktop.loop.runUntil([&] { return answered; }, std::chrono::seconds(30));
  const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
  desktop.loop.runUntil([] { return false; }, std::chrono::milliseconds(1500));
  return ms;
}

double since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// start() until the service runs and the menu's twelve rows are in (target: under 300 ms); the
// counter "withSweep_ms" runs on to the end of the first sweep, and "rowsDuringSweep_max_ms" is
// the panel's 60 rows asked for while that sweep runs.
void BM_ServiceStart(benchmark::State& state) {
  bench::BenchDesktop desktop(history());
  std::vector<double> running;
  std::vector<double> swept;
  std::vector<double> duringSweep;
  for (auto _ : state) {
    auto service = std::make_shared<app::ClipboardService>(desktop.environment(desktop.board),
                                                           "com.hollowmarsh.morvelt", [] {});
    service->retention = bench::keepEverything;
    bool done = false;
    const auto start = Steady::now();
    service->start([&] { done = true; });
    desktop.loop.runUntil([&] { return service->state().isRunning() && service->recent().size() == 12; },
                          std::chrono::seconds(30));
    const double ms = since(start);
    running.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
    // The panel opened at once: its rows while the first sweep runs.
    bool answered = false;
    const auto asked = Steady::now();
    service->rows("", app::PanelTypeFilter::all, std::nullopt, [&](auto) { answered = true; });
    desktop.loop.runUntil([&] { return answered; }, std::chrono::seconds(30));
    duringSweep.push_back(since(asked));
    desktop.loop.runUntil([&] { return done; }, std::chrono::seconds(60));
    swept.push_back(since(start));
    if (!service->state().isRunning()) state.SkipWithError("the service did not start");
    desktop.stop(*service);
  }
  percentiles(state, running);
  std::sort(swept.begin(), swept.end());
  state.counters["withSweep_ms"] = swept[swept.size() / 2];
  std::sort(duringSweep.begin(), duringSweep.end());
  state.counters["rowsDuringSweep_max_ms"] = duringSweep.back();
}
BENCHMARK(BM_ServiceStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The panel's 60 newest rows, query to answer on the main loop (target: under 5 ms); range(0)
// is the filter (0 all, 1 text, 2 images).
void BM_NewestRows(benchmark::State& state) {
  bench::BenchDesktop desktop(history());
  auto service = desktop.started(desktop.board);
  if (!service) {
    state.SkipWithError("the service did not start");
    return;
  }
  const auto filter = *app::panelTypeFilter(static_cast<int>(state.range(0)));
  state.counters["first_ms"] = firstAnswer(
      desktop, [&](auto answered) { service->rows("", filter, std::nullopt, [answered](auto) { answered(); }); });
  std::vector<double> ms;
  std::size_t rows = 0;
  for (auto _ : state) {
    bool answered = false;
    const auto start = Steady::now();
    service->rows("", filter, std::nullopt, [&](auto found) {
      rows = found.size();
      answered = true;
    });
    desktop.loop.runUntil([&] { return answered; }, std::chrono::seconds(10));
    ms.push_back(since(start));
    state.SetIterationTime(ms.back() / 1000.0);
  }
  percentiles(state, ms);
  state.counters["rows"] = static_cast<double>(rows);
  desktop.stop(*service);
}
BENCHMARK(BM_NewestRows)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The usage figure: every live item and the bytes of the database and blob files (target: under
// 50 ms).
void BM_Usage(benchmark::State& state) {
  bench::BenchDesktop desktop(history());
  auto service = desktop.started(desktop.board);
  if (!service) {
    state.SkipWithError("the service did not start");
    return;
  }
  state.counters["first_ms"] = firstAnswer(desktop,
                                           [&](auto answered) { service->usage([answered](auto) { answered(); }); });
  std::vector<double> ms;
  std::int64_t items = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bool answered = false;
    const auto start = Steady::now();
    service->usage([&](auto usage) {
      items = usage ? usage->items : -1;
      bytes = usage ? usage->bytes : -1;
      answered = true;
    });
    desktop.loop.runUntil([&] { return answered; }, std::chrono::seconds(10));
    ms.push_back(since(start));
    state.SetIterationTime(ms.back() / 1000.0);
  }
  percentiles(state, ms);
  state.counters["items"] = static_cast<double>(items);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  desktop.stop(*service);
}
BENCHMARK(BM_Usage)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The resident memory of a process holding the service over the history (target: under
// 120 MB).
void BM_ResidentMemory(benchmark::State& state) {
  const auto& folder = history();
  double rssMB = 0;
  for (auto _ : state) {
    const auto run = morvelt::testing::runProgram(MORVELT_CLIPBOARD_PROBE, {folder.string()});
    const auto at = run.output.find("rss_kb ");
    if (run.exitStatus != 0 || at == std::string::npos) {
      state.SkipWithError("the probe failed");
      return;
    }
    rssMB = std::stod(run.output.substr(at + 7)) / 1024.0;
  }
  state.counters["rss_MB"] = rssMB;
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Another client copies at a random moment of the poll; the time from its copy to the row at the
// top of the service's recent list (target: under 80 ms at the 95th percentile).
void BM_CopyToRecentRow(benchmark::State& state) {
  auto desktop = morvelt::testing::TestDesktop::start({});
  if (!desktop) {
    state.SkipWithError("no test desktop");
    return;
  }
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop.value()->display();
  auto board = linux_clipboard::LinuxPasteboard::open(options);
  if (!board) {
    state.SkipWithError("no display");
    return;
  }
  morvelt::testing::TempFolder folder{"morvelt-bench-copies-"};
  bench::BenchDesktop local(folder.path());
  auto service = local.started(*board);
  if (!service) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> phase(0, 300);
  std::vector<morvelt::testing::ProcessRecord> copiers;
  std::vector<double> ms;
  int serial = 0;
  for (auto _ : state) {
    local.loop.runUntil([] { return false; }, std::chrono::milliseconds(phase(rng)));
    const std::string text = "copied by another client, number " + std::to_string(++serial);
    morvelt::testing::SpawnOptions spawn;
    spawn.arguments = {MORVELT_CLIPBOARD_HELPER, "text/plain=" + text};
    spawn.environment = morvelt::testing::environmentWith(desktop.value()->environment());
    spawn.captureOutput = true;
    auto copier = morvelt::testing::spawn(spawn);
    if (!copier || morvelt::testing::readLine(copier->outputFd, std::chrono::seconds(15)) != "ready") {
      state.SkipWithError("the copier did not start");
      break;
    }
    copiers.push_back(copier->record);
    const auto copied = Steady::now();
    local.loop.runUntil([&] { return !service->recent().empty() && service->recent().front().previewText == text; },
                        std::chrono::seconds(5));
    ms.push_back(since(copied));
    state.SetIterationTime(ms.back() / 1000.0);
  }
  percentiles(state, ms);
  local.stop(*service);
  for (auto& copier : copiers) morvelt::testing::terminate(copier);
}
BENCHMARK(BM_CopyToRecentRow)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace

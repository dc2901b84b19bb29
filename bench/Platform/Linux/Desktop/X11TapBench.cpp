// The X11 keyboard tap on a headless desktop: the time from a raw key event reaching the tap
// thread to its classification (target: p99 under 50 µs), and the tap thread's CPU use while
// nobody types (target: under 0.5 %).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "KeyTapCore/Classify.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "support/TestDesktop.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

testing::TestDesktop& desktop() {
  static std::unique_ptr<testing::TestDesktop> d = [] {
    testing::TestDesktopOptions options;
    options.layouts = {"us", "ua", "ru"};
    options.variants = {"", "winkeys", ""};
    auto started = testing::TestDesktop::start(options);
    if (!started) {
      std::fprintf(stderr, "no test desktop: %s\n", started.error().c_str());
      std::exit(1);
    }
    return std::move(started.value());
  }();
  return *d;
}

double percentile(std::vector<std::uint64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return static_cast<double>(v[i]);
}

void RawKeyEventToClassification(benchmark::State& state) {
  const std::string display = desktop().display();
  std::mutex mutex;
  std::vector<std::uint64_t> latencies;
  std::atomic<int> seen{0};
  linux_desktop::LinuxKeyEventSource source(
      {display, std::make_shared<linux_desktop::OwnEventRecord>(), nullptr, 0, {}, {}, {}, {}, {}, {}});
  const auto& clock = SystemClock::shared();
  auto tap = source.createListenOnlyTap(0x2001C0A, "com.morvelt.keytap", [&](const TapEvent& e) {
    // What the key monitor does first with every event: classify it.
    const auto action = keytap::classify(e.type, e.sourcePID, e.sourceUserData, 4242, e.keyCode, e.flags,
                                         e.keyboardType, e.autorepeat, e.timestampNS, false,
                                         keytap::AppPolicyBits::unknownApp, false);
    benchmark::DoNotOptimize(action);
    const std::uint64_t done = clock.uptimeNanoseconds();
    std::lock_guard lock(mutex);
    latencies.push_back(done - e.timestampNS);
    seen.fetch_add(1);
  });
  if (!tap) {
    state.SkipWithError("no tap");
    return;
  }
  tap->setEnabled(true);
  // Posted through a record the tap does not share: to the tap this is someone typing.
  linux_desktop::LinuxKeyEventPoster::Options options;
  options.display = display;
  options.ownEvents = std::make_shared<linux_desktop::OwnEventRecord>();
  linux_desktop::LinuxKeyEventPoster poster(options);
  auto post = poster.createSource(0);
  constexpr int kKeys = 100;
  for (auto _ : state) {
    const int before = seen.load();
    for (int i = 0; i < kKeys; ++i) {
      const auto key = static_cast<std::uint16_t>(i % 2 == 0 ? 0x05 : 0x04);  // g, h
      post->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, key, 0, "", 0}, EventTapLocation::hid);
      post->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, key, 0, "", 0}, EventTapLocation::hid);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen.load() < before + 2 * kKeys && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  std::lock_guard lock(mutex);
  state.counters["events"] = static_cast<double>(latencies.size());
  state.counters["p50_us"] = percentile(latencies, 0.50) / 1000.0;
  state.counters["p99_us"] = percentile(latencies, 0.99) / 1000.0;
  state.counters["max_us"] = percentile(latencies, 1.0) / 1000.0;
}
BENCHMARK(RawKeyEventToClassification)->Unit(benchmark::kMillisecond)->Iterations(20);

std::string readFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[1024];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// CPU time (ticks) of this process's thread named `name`.
std::optional<std::uint64_t> threadTicks(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return std::nullopt;
  std::optional<std::uint64_t> ticks;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    if (readFile(base + "/comm") != name + "\n") continue;
    const std::string content = readFile(base + "/stat");
    if (content.rfind(')') == std::string::npos) continue;
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) {
        stime = std::stoull(field);
        break;
      }
    }
    ticks = utime + stime;
  }
  closedir(tasks);
  return ticks;
}

void TapThreadIdleCPU(benchmark::State& state) {
  linux_desktop::LinuxKeyEventSource source(
      {desktop().display(), std::make_shared<linux_desktop::OwnEventRecord>(), nullptr, 0, {}, {}, {}, {}, {}, {}});
  auto tap = source.createListenOnlyTap(0x2001C0A, "com.morvelt.keytap", [](const TapEvent&) {});
  if (!tap) {
    state.SkipWithError("no tap");
    return;
  }
  tap->setEnabled(true);
  // The key monitor's watchdog runs every 2 seconds.
  auto watchdog = tap->schedule(2'000'000'000, 2'000'000'000, [] {});
  std::this_thread::sleep_for(200ms);
  const auto idle = std::chrono::seconds(state.range(0));
  double percent = 0;
  for (auto _ : state) {
    const auto before = threadTicks("morvelt.keytap");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(idle);
    const auto after = threadTicks("morvelt.keytap");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!before || !after) {
      state.SkipWithError("tap thread not found");
      return;
    }
    percent = 100.0 * static_cast<double>(*after - *before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(TapThreadIdleCPU)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

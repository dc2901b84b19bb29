// The application at rest: the program runs on a headless desktop with a tray host, its icon
// docked, and nothing happens. Reports the processor time it takes over the window
// (MORVELT_IDLE_SECONDS, 60 by default) as a share of one processor, and its resident memory.
// Targets: under 0.2 % and under 80 MB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using morvelt::testing::TestDesktop;
using morvelt::testing::TestDesktopOptions;

// utime + stime of a process, in clock ticks.
long long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name, field 2, stands in parentheses and may itself hold spaces or a closing
  // parenthesis, so the split starts after the last one. For "42 (a b) S 1" the first word read is
  // "S", which is field 3 and the reason the loop counts from 3.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Reads the VmRSS line, which the kernel gives in kB: 51200 kB comes back as 50.0. The result is 0
// when there is no such line.
double residentMegabytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_IdleWithTheTrayShown(benchmark::State& state) {
  const char* secondsText = std::getenv("MORVELT_IDLE_SECONDS");
  // Text that is not a number reads as 0 and is raised to 1, which keeps the later division by the
  // window's length valid.
  const int seconds = secondsText != nullptr ? std::max(1, std::atoi(secondsText)) : 60;
  TestDesktopOptions options;
  options.windowManager = true;
  options.sessionBus = true;
  auto desktop = TestDesktop::start(options);
  if (!desktop) {
    state.SkipWithError(desktop.error().c_str());
    return;
  }
  auto& d = *desktop.value();
  auto trayer = d.launchTrayHost();
  // True once the root window's tree lists the program's window at the 22x22 icon size; polled
  // below until it holds or 20 s pass.
  const auto docked = [&] {
    const auto tree = morvelt::testing::runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, d.environment(), 5s).output;
    return tree.find("(\"morvelt\" \"Morvelt\")  22x22") != std::string::npos;
  };
  auto program = d.launch({morvelt::testing::morveltExecutable().string()},
                          {{"LANG", std::string("C.UTF-8")}, {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")}});
  // A failed launch ends the run here without waiting out the polling.
  if (!trayer || !program || !morvelt::testing::eventually(docked, 20s)) {
    state.SkipWithError("the program did not dock in the tray");
    return;
  }
  std::this_thread::sleep_for(3s);  // start-up settles
  const pid_t pid = program.value().pid;
  double cpuPercent = 0;
  double rss = 0;
  for (auto _ : state) {
    const long long before = cpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = cpuTicks(pid);
    // Ticks become seconds, then a share of the window: 12 ticks at 100 a second over 60 s is 0.2
    // %, which already misses the target.
    cpuPercent = 100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    rss = residentMegabytes(pid);
  }
  state.counters["cpu_percent"] = cpuPercent;
  state.counters["rss_MB"] = rss;
  state.counters["seconds"] = seconds;
  if (cpuPercent >= 0.2) state.SkipWithError("idle processor time is 0.2 % or more");
  if (rss >= 80.0) state.SkipWithError("resident memory is 80 MB or more");
}
// One iteration, as each sleeps through the whole window.
BENCHMARK(BM_IdleWithTheTrayShown)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The resident memory of a process that holds the clipboard service over a history: starts the
// service on the in-memory desktop over the folder given, asks for the menu's rows, the panel's
// 60 newest rows under every filter, a search and the usage, then prints "rss_kb <n>" (VmRSS of
// /proc/self/status) and "items <n>".
//
//   clipboard_service_probe <history folder>

#include <cstdio>
#include <fstream>
#include <string>

#include "ClipboardBenchHistory.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  morvelt::bench::BenchDesktop desktop(argv[1]);
  auto service = desktop.started(desktop.board);
  if (!service) return 1;
  int answered = 0;
  for (const auto filter : morvelt::app::allPanelTypeFilters) {
    service->rows("", filter, std::nullopt, [&](auto) { ++answered; });
  }
  service->rows("release", morvelt::app::PanelTypeFilter::all, std::nullopt, [&](auto) { ++answered; });
  std::int64_t items = 0;
  service->usage([&](auto usage) {
    items = usage ? usage->items : -1;
    ++answered;
  });
  desktop.loop.runUntil([&] { return answered == 6; }, std::chrono::seconds(30));
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) std::printf("rss_kb %lld\n", std::stoll(line.substr(6)));
  }
  std::printf("items %lld\n", static_cast<long long>(items));
  desktop.stop(*service);
  return answered == 6 ? 0 : 1;
}

// The history panel's tools on their model paths (the drawing comes on top):
//   inspector report of a 256 KiB text with findings throughout   target < 100 ms
//   comparison of two 1 MB JSON documents                          target < 300 ms
//   transform preview (the menu with every recipe run) of 64 KiB   target < 30 ms
// and how long a cancelled job keeps its thread busy after the cancel.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "MorveltApp/Core/History/Tools/CompareReport.h"
#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/History/Tools/TransformTool.h"

namespace {

using morvelt::app::CompareReport;
using morvelt::app::InspectorReport;
using morvelt::app::TransformTool;

// 256 KiB of mixed Latin and Cyrillic prose with the inspector's findings in every line:
// look-alike letters, no-break spaces, zero-width spaces, CR LF line ends, decomposed letters.
std::string inspectorSample() {
  const std::string line =
      "Invoice p\u0430id for caf\u0065\u0301 order\u00A0#42 \u2014 сума 120 грн,\u200B дякуємо "
      "\u0441lient Olena\tok\r\n";
  std::string text;
  while (text.size() < 256 * 1024) text += line;
  text.resize(256 * 1024);
  while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(text.back()) >= 0xC0) {
    text.pop_back();
  }
  return text;
}

void BM_InspectorReport256KiB(benchmark::State& state) {
  const auto text = inspectorSample();
  std::size_t findings = 0;
  for (auto _ : state) {
    auto report = InspectorReport::of(text);
    findings = report.findings.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_InspectorReport256KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// A JSON document of about `bytes` with scattered changes, added and removed members in the
// newer one; `pretty` writes one member per line, as copied from an editor.
std::string document(bool newer, std::size_t bytes, bool pretty) {
  const std::string nl = pretty ? "\n" : "";
  const std::string in = pretty ? "    " : "";
  std::string out = "{" + nl + "  \"items\": [" + nl;
  for (int k = 0; out.size() < bytes; ++k) {
    if (k > 0) out += "," + nl;
    const bool touched = newer && k % 97 == 0;
    out += in + "{\"id\": " + std::to_string(k) + ", \"name\": \"item " + std::to_string(k) +
           "\", \"price\": " + (touched ? "12.75" : "12.5") +
           ", \"tags\": [\"a\", \"b/c\", \"ключ\"], \"ok\": " + (touched ? "false" : "true") +
           (newer && k % 131 == 0 ? ", \"extra\": {\"x\": null}" : "") + "}";
  }
  out += nl + "  ], \"meta\": {\"version\": 3}" + nl + "}";
  return out;
}

void compare(benchmark::State& state, std::size_t bytes, bool pretty) {
  const auto a = document(false, bytes, pretty);
  const auto b = document(true, bytes, pretty);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto report = CompareReport::of(a, b);
    rows = report.jsonView ? report.jsonView->rows.size() : 0;
    benchmark::DoNotOptimize(report);
  }
  state.counters["jsonRows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(a.size() + b.size()));
}

void BM_CompareJSON1MBOneLine(benchmark::State& state) { compare(state, 1'000'000, false); }
BENCHMARK(BM_CompareJSON1MBOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareJSON1MBPretty(benchmark::State& state) { compare(state, 1'000'000, true); }
BENCHMARK(BM_CompareJSON1MBPretty)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest texts the panel compares (256 KiB each).
void BM_CompareJSON256KiBPretty(benchmark::State& state) { compare(state, 256 * 1024, true); }
BENCHMARK(BM_CompareJSON256KiBPretty)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 KiB of log-like lines in two scripts: the menu runs every recipe on it.
std::string transformSample() {
  std::string text;
  int n = 0;
  while (text.size() < 64 * 1024) {
    text += "2024-05-0" + std::to_string(n % 9 + 1) + " user id=" + std::to_string(n * 37) +
            "   запит   виконано\tstatus=ok  latency=" + std::to_string(n % 250) + "ms\n";
    ++n;
  }
  text.resize(64 * 1024);
  return text;
}

void BM_TransformPreview64KiB(benchmark::State& state) {
  const auto texts = TransformTool::forItem(transformSample());
  for (auto _ : state) {
    auto menu = TransformTool::menu(texts, {}, false);
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_TransformPreview64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the cancel to the end of an abandoned inspection or comparison, cancelled at random
// points of its run: the time its thread stays busy for nothing (the longest of the runs).
template <class Work>
void cancelled(benchmark::State& state, Work work) {
  double longest = 0;
  int round = 0;
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work(cancel);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + (round++ * 7) % 40));
    const auto from = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    longest = std::max(longest, ms);
  }
  state.counters["longestAfterCancelMs"] = longest;
}

void BM_InspectorAfterCancel(benchmark::State& state) {
  const auto text = inspectorSample();
  cancelled(state,
            [&](const std::atomic<bool>& cancel) { benchmark::DoNotOptimize(InspectorReport::of(text, cancel)); });
}
BENCHMARK(BM_InspectorAfterCancel)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void BM_CompareAfterCancel(benchmark::State& state) {
  const auto a = document(false, 256 * 1024, true);
  const auto b = document(true, 256 * 1024, true);
  cancelled(state, [&](const std::atomic<bool>& cancel) { benchmark::DoNotOptimize(CompareReport::of(a, b, cancel)); });
}
BENCHMARK(BM_CompareAfterCancel)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

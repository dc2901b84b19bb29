#include <benchmark/benchmark.h>

#include <string>

#include "TextTransform/TextDiff.h"

namespace {

using morvelt::transform::TextDiff;

std::string line(const char* prefix, int k) {
  return std::string(prefix) + " row " + std::to_string(k) + ": the quick brown fox jumps over the lazy dog\n";
}

// Two 20,000-line texts in which every line differs: the search is bound by its budget.
void BM_LinesDifferThroughout20k(benchmark::State& state) {
  std::string a;
  std::string b;
  for (int k = 0; k < 20000; ++k) {
    a += line("old", k);
    b += line("new", k);
  }
  for (auto _ : state) {
    auto out = TextDiff::lines(a, b);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LinesDifferThroughout20k)->Unit(benchmark::kMillisecond);

// 10,000 lines with 100 scattered edits (changed, removed and added lines).
void BM_Lines10kWith100Edits(benchmark::State& state) {
  std::string a;
  std::string b;
  for (int k = 0; k < 10000; ++k) {
    a += line("same", k);
    if (k % 100 != 37) {
      b += line("same", k);
    } else if (k % 300 == 37) {
      b += line("edited", k);
    } else if (k % 300 == 137) {
      b += line("same", k) + line("inserted", k);
    }  // else removed
  }
  for (auto _ : state) {
    auto out = TextDiff::lines(a, b);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Lines10kWith100Edits)->Unit(benchmark::kMillisecond);

// Two JSON documents of about 1 MB each with scattered changes, added and removed members.
std::string document(bool newer) {
  std::string out = "{\"items\": [";
  for (int k = 0; out.size() < 1'000'000; ++k) {
    if (k > 0) out += ",";
    const bool touched = newer && k % 97 == 0;
    out += "{\"id\": " + std::to_string(k) + ", \"name\": \"item " + std::to_string(k) +
           "\", \"price\": " + (touched ? "12.75" : "12.5") +
           ", \"tags\": [\"a\", \"b/c\", \"ключ\"], \"ok\": " + (touched ? "false" : "true") +
           (newer && k % 131 == 0 ? ", \"extra\": {\"x\": null}" : "") + "}";
  }
  out += "], \"meta\": {\"version\": 3}}";
  return out;
}

void BM_JSONCompare1MB(benchmark::State& state) {
  const std::string a = document(false);
  const std::string b = document(true);
  for (auto _ : state) {
    auto out = TextDiff::json(a, b);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size() + b.size()));
}
BENCHMARK(BM_JSONCompare1MB)->Unit(benchmark::kMillisecond);

}  // namespace

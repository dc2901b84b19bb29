// The shipped language models: decoding the file (budget: under 100 ms and under 30 MB
// resident) and judging one word against them with the three common layouts.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "ModelTraining/Evaluation.h"

namespace {

using namespace morvelt;

std::string shippedBytes() {
  std::ifstream in(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources" / "Models" / "morvelt-models.mvtm",
                   std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Resident memory of the process in bytes.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_DecodeShippedModels(benchmark::State& state) {
  const std::string bytes = shippedBytes();
  malloc_trim(0);
  const double before = residentBytes();
  double grown = 0;
  for (auto _ : state) {
    auto set = layout::NGramModelSet::decode(bytes);
    if (!set.ok()) {
      state.SkipWithError(set.error().describe().c_str());
      return;
    }
    grown = std::max(grown, residentBytes() - before);
    benchmark::DoNotOptimize(set);
  }
  state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["residentGrowthMB"] = grown / 1e6;
}
BENCHMARK(BM_DecodeShippedModels)->Unit(benchmark::kMillisecond);

void BM_DetectWordWithShippedModels(benchmark::State& state) {
  auto set = layout::NGramModelSet::decode(shippedBytes());
  std::vector<layout::LayoutTable> pool;
  for (auto id :
       {layout::InputSourceID::us, layout::InputSourceID::ukrainianModern, layout::InputSourceID::russianPC}) {
    auto table = xkb::decodeInputSource(id);
    if (!set.ok() || !table.ok()) {
      state.SkipWithError("models or layouts did not load");
      return;
    }
    pool.push_back(std::move(*table));
  }
  const layout::LayoutDetector detector(set->models, layout::AggressivenessLevel::balanced());
  const auto keys = *modeltools::typedKeys("українська", pool[1]);
  for (auto _ : state) benchmark::DoNotOptimize(detector.detect(keys, pool[0], pool));
}
BENCHMARK(BM_DetectWordWithShippedModels)->Unit(benchmark::kMicrosecond);

}  // namespace

// Scanning copied texts for secrets: ordinary prose, a text holding a card number, a large text.

#include <benchmark/benchmark.h>

#include <string>

#include "ClipCore/SecretFilter.h"

using namespace morvelt::clip;

namespace {

// Built on the first call and then shared by both benchmarks, so the detectors are not set up
// again for each scan.
const SecretFilter& filter() {
  static const SecretFilter f(DetectorSet::bundled(), allDetectorIDSet());
  return f;
}

// Adds whole sentences only, so no UTF-8 character is split and the result may be longer than
// asked: 200 gives two sentences of 121 bytes, 242 in all.
std::string prose(std::size_t bytes) {
  const std::string sentence =
      "The meeting moved to Thursday at 10:30 in room 4; зустріч перенесли на четвер, кімната 4. ";
  std::string text;
  while (text.size() < bytes) text += sentence;
  return text;
}

void BM_ScanProse(benchmark::State& state) {
  const std::string text = prose(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(filter().scan(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanProse)->Arg(200)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_ScanCard(benchmark::State& state) {
  // The number has more than 2,000 bytes of prose on each side, so it is neither at the start nor
  // at the end.
  const std::string text = prose(2000) + " card 4111 1111 1111 1111 " + prose(2000);
  for (auto _ : state) benchmark::DoNotOptimize(filter().scan(text));
}
BENCHMARK(BM_ScanCard)->Unit(benchmark::kMicrosecond);

}  // namespace

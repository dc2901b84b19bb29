#include <benchmark/benchmark.h>

#include <string>

#include "TextTransform/CharacterFindings.h"

namespace {

using morvelt::transform::InspectorFix;
using morvelt::transform::TextInspector;

// 256 KiB of English and Ukrainian prose with every kind of finding sprinkled through it.
std::string messyText() {
  const std::string paragraph =
      "The p\u0430ssword for the server is in the v\u0430ult.\u00A0Ask before using it.\r\n"
      "\u041F\u0440\u0438\u0432\u0456\u0442, \u044F\u043A \u0441\u043F\u0440\u0430\u0432\u0438? "
      "\u0412\u0441\u0435 \u0434\u043E\u0431\u0440\u0435,\u200B \u0434\u044F\u043A\u0443\u044E.\t"
      "Caf"
      "e\u0301 na\u0456\u0308ve \U0001F469\u200D\U0001F4BB done.\n";
  std::string out;
  while (out.size() + paragraph.size() <= 256 * 1024) out += paragraph;
  return out;
}

void BM_Findings256KiB(benchmark::State& state) {
  const std::string text = messyText();
  for (auto _ : state) {
    auto found = TextInspector::findings(text);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Findings256KiB)->Unit(benchmark::kMillisecond);

void BM_AllFixes256KiB(benchmark::State& state) {
  const std::string text = messyText();
  for (auto _ : state) {
    auto fixed = TextInspector::apply(InspectorFix::all, text);
    benchmark::DoNotOptimize(fixed);
  }
}
BENCHMARK(BM_AllFixes256KiB)->Unit(benchmark::kMillisecond);

}  // namespace

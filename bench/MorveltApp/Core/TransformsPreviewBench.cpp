// The Transforms tab's preview: one run of the open chain over a 64 KiB sample, as after every
// change of the chain or the sample. Target: under 50 ms per change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "MorveltApp/Core/Preferences/TransformsPane.h"

namespace {

using morvelt::Uuid;
using morvelt::app::LibrarySaveOutcome;
using morvelt::app::TransformsPane;
using morvelt::transform::BuiltinRecipe;
using morvelt::transform::TransformChain;
using morvelt::transform::TransformStep;

// 64 KiB of log-like lines in two scripts.
std::string sample() {
  // Appends whole lines until the text reaches 65,536 bytes. The runs of spaces, the tab and the
  // growing id leave the regex chain's steps something to match on each line.
  std::string text;
  int n = 0;
  while (text.size() < 64 * 1024) {
    text += "2024-05-0" + std::to_string(n % 9 + 1) + " user id=" + std::to_string(n * 37) +
            "   запит   виконано\tstatus=ok  latency=" + std::to_string(n % 250) + "ms\n";
    ++n;
  }
  // The last append normally overshoots, so the text is cut back to exactly 64 KiB; the size
  // counts bytes, not characters, and the last line may end short.
  text.resize(64 * 1024);
  return text;
}

void preview(benchmark::State& state, std::vector<TransformStep> steps) {
  // The pane's first callback captures this vector by reference, so it is declared before the pane
  // and outlives it.
  std::vector<TransformChain> chains{{Uuid::random(), "bench", std::move(steps)}};
  TransformsPane pane([&] { return chains; },
                      [](std::vector<TransformChain>) { return LibrarySaveOutcome::accepted(); }, nullptr, nullptr);
  // Opens the chain before timing starts, since the preview runs the open chain; the id is passed
  // in its uppercase form.
  pane.toggleEdit(chains[0].id.uppercased());
  const auto text = sample();
  for (auto _ : state) {
    auto shown = pane.preview(text);
    benchmark::DoNotOptimize(shown);
  }
  // Iterations times 65,536 bytes lets the library report throughput beside the time per change.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_PreviewRegexChain(benchmark::State& state) {
  preview(state,
          {TransformStep::replace("id=\\d+", "id=…", true), TransformStep::builtin(BuiltinRecipe::collapseSpaces),
           TransformStep::split("\\t"), TransformStep::join(", ")});
}
BENCHMARK(BM_PreviewRegexChain)->Unit(benchmark::kMillisecond);

void BM_PreviewRecipes(benchmark::State& state) {
  // Decoding undoes the encoding, so the last two recipes work on lines again and not on one
  // Base64 run.
  preview(state,
          {TransformStep::builtin(BuiltinRecipe::base64Encode), TransformStep::builtin(BuiltinRecipe::base64Decode),
           TransformStep::builtin(BuiltinRecipe::dedent), TransformStep::builtin(BuiltinRecipe::linesToCommaList)});
}
BENCHMARK(BM_PreviewRecipes)->Unit(benchmark::kMillisecond);

void BM_PreviewSqlFormat(benchmark::State& state) {
  preview(state, {TransformStep::builtin(BuiltinRecipe::sqlFormat)});
}
BENCHMARK(BM_PreviewSqlFormat)->Unit(benchmark::kMillisecond);

}  // namespace

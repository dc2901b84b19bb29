// The history panel tools from their text to the first paint of the card, on Qt's offscreen
// platform: the report built, the card's body made, laid out in the 360 × 480 panel and painted
// once. Targets: inspection of 256 KiB under 100 ms; comparison of two 1 MB JSON documents
// under 300 ms.

#include <benchmark/benchmark.h>

#include <string>

#include <QApplication>

#include "MorveltApp/Ui/PanelToolsScene.h"
#include "MorveltApp/Ui/UiFixtures.h"

namespace {

using namespace morvelt;

std::string inspectorSample() {
  const std::string line =
      "Invoice p\u0430id for caf\u0065\u0301 order\u00A0#42 \u2014 сума 120 грн,\u200B дякуємо "
      "\u0441lient Olena\tok\r\n";
  std::string text;
  while (text.size() + line.size() <= 256 * 1024) text += line;
  return text;
}

std::string document(bool newer, std::size_t bytes, bool pretty) {
  const std::string nl = pretty ? "\n" : "";
  std::string out = "{" + nl + "  \"items\": [" + nl;
  for (int k = 0; out.size() < bytes; ++k) {
    if (k > 0) out += "," + nl;
    const bool touched = newer && k % 97 == 0;
    out += "{\"id\": " + std::to_string(k) + ", \"name\": \"item " + std::to_string(k) +
           "\", \"price\": " + (touched ? "12.75" : "12.5") + ", \"ok\": " + (touched ? "false" : "true") +
           (newer && k % 131 == 0 ? ", \"extra\": {\"x\": null}" : "") + "}";
  }
  out += nl + "  ]" + nl + "}";
  return out;
}

void paint(QWidget* body, const std::string& title) {
  ui::testing::CardFrame frame(title, "", body);
  frame.show();
  auto shot = frame.grab();
  benchmark::DoNotOptimize(shot);
}

std::string document(bool newer, std::size_t bytes, bool pretty);

void BM_InspectorShown256KiB(benchmark::State& state) {
  ui::testing::application();
  const auto text = inspectorSample();
  for (auto _ : state) {
    const auto report = app::InspectorReport::of(text);
    paint(new ui::InspectorBody(report, {}), app::InspectorTool::title());
  }
}
BENCHMARK(BM_InspectorShown256KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The card alone, from a report made beforehand (the report comes from the worker).
void BM_InspectorCardFromReport256KiB(benchmark::State& state) {
  ui::testing::application();
  const auto report = app::InspectorReport::of(inspectorSample());
  for (auto _ : state) paint(new ui::InspectorBody(report, {}), app::InspectorTool::title());
}
BENCHMARK(BM_InspectorCardFromReport256KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One line of 256 KiB (minified JSON, a Base64 blob): a single paragraph to lay out.
void BM_InspectorShown256KiBOneLine(benchmark::State& state) {
  ui::testing::application();
  auto text = document(false, 256 * 1024 - 64, false);
  text += "\u200B";
  for (auto _ : state) {
    const auto report = app::InspectorReport::of(text);
    paint(new ui::InspectorBody(report, {}), app::InspectorTool::title());
  }
}
BENCHMARK(BM_InspectorShown256KiBOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void compare(benchmark::State& state, bool pretty, bool asText) {
  ui::testing::application();
  const auto a = document(false, 1'000'000, pretty);
  const auto b = document(true, 1'000'000, pretty);
  for (auto _ : state) {
    auto card = *app::CompareTool::end(app::CompareReport::of(a, b), false).next;
    if (asText) card = *app::CompareTool::toggled(card);
    paint(new ui::CompareBody(card, {}), app::CompareTool::title());
  }
}

void BM_CompareShownJSON1MB(benchmark::State& state) { compare(state, true, false); }
BENCHMARK(BM_CompareShownJSON1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareShownJSON1MBOneLine(benchmark::State& state) { compare(state, false, false); }
BENCHMARK(BM_CompareShownJSON1MBOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same documents switched to their line view (Ctrl+J).
void BM_CompareShownJSON1MBAsLines(benchmark::State& state) { compare(state, true, true); }
BENCHMARK(BM_CompareShownJSON1MBAsLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareShownJSON1MBOneLineAsLines(benchmark::State& state) { compare(state, false, true); }
BENCHMARK(BM_CompareShownJSON1MBOneLineAsLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The settings window from "open" to its first paint: the window and its six panes built from
// the settings and the libraries (three chains, three snippets, rules), shown, laid out and
// painted once, on Qt's offscreen platform. Target: under 150 ms. Also the transforms pane's
// preview as the window runs it: a 64 KiB sample through the open chain into the result box.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "MorveltApp/Ui/Settings/TransformsPaneView.h"
#include "MorveltApp/Ui/UiFixtures.h"

namespace {

using namespace morvelt;

// The first opening in the process: fonts, styles and icon look-ups not yet warm.
void BM_SettingsWindowFirstOpening(benchmark::State& state) {
  ui::testing::application();
  ui::testing::useLanguage("en");
  ui::testing::useTheme(false);
  ui::testing::SettingsScene scene;
  for (auto _ : state) {
    auto& window = static_cast<ui::PreferencesWindow&>(scene.controller->makeWindow());
    window.present();
    auto frame = window.grab();
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_SettingsWindowFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SettingsWindowToFirstPaint(benchmark::State& state) {
  ui::testing::application();
  ui::testing::useLanguage("en");
  ui::testing::useTheme(false);
  ui::testing::SettingsScene scene;
  for (auto _ : state) {
    auto& window = static_cast<ui::PreferencesWindow&>(scene.controller->makeWindow());
    window.present();
    // Lays the window out and paints it once, as the first frame on screen.
    auto frame = window.grab();
    benchmark::DoNotOptimize(frame);
    state.PauseTiming();
    window.confirmClose = [](const QString&) { return true; };
    window.close();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SettingsWindowToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PreviewInTheWindow(benchmark::State& state) {
  ui::testing::application();
  ui::testing::SettingsScene scene;
  scene.controller->transformsPane().toggleEdit("0000ABCD-0000-4000-8000-000000000003");
  auto& window = scene.window();
  window.present();
  std::string text;
  for (int n = 0; text.size() < 64 * 1024; ++n) text += "user id=" + std::to_string(n) + "   and  more\n";
  text.resize(64 * 1024);
  window.transforms()->previewInput()->setPlainText(QString::fromStdString(text));
  for (auto _ : state) {
    window.transforms()->refreshPreview();
    benchmark::DoNotOptimize(window.transforms()->previewOutput()->document());
  }
}
BENCHMARK(BM_PreviewInTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

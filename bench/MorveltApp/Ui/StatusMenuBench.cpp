// The status menu with its clipboard section, with the menu font's real widths: one whole
// rebuild of the rows (twelve 300-character items cut to the menu's width with the font's
// metrics, their ages, tool tips and alternates, an open paste queue of eight entries, the
// front application's row, the readiness warnings and the submenus), as a rebuild finds the
// items (measured before) and with twelve new items (all measured); and the QMenu the tray fills
// from those rows. On Qt's offscreen platform. Target for the rebuild: under 2 ms.

#include <benchmark/benchmark.h>

// The application core first: Qt defines words the core uses as names.
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "ShellDesktop.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>

#include "MorveltApp/Ui/Shell/QtViews.h"
#include "MorveltApp/Ui/Tray/TrayMenu.h"
#include "MorveltApp/Ui/UiFixtures.h"

namespace {

using namespace morvelt;
using namespace morvelt::app;
using namespace morvelt::app::shelltest;

// The application's Qt views measuring with the menu font, the menu recorded in memory.
class MeasuringViews final : public AppViews {
 public:
  StatusItem& statusItem() override { return status; }
  void showAbout() override {}
  double menuTextWidth(std::string_view text) override { return qt.menuTextWidth(text); }
  std::vector<double> menuTextAdvances(std::string_view text) override { return qt.menuTextAdvances(text); }
  InMemoryStatusItem status;
  ui::QtViews qt;
};

struct Scene {
  Scene() {
    setenv("MORVELT_LOG_FILE", "/dev/null", 1);
    DiagnosticLog::reloadConfiguration();
    desktop.settings->set("true", Settings::Key::onboarding);
    desktop.permissions.accessibility = false;
    desktop.front.activate(RunningApplication{std::string("org.gnome.TextEditor"), 42, "Gnome-text-editor"});
    desktop.services.clipboard = [this](AppDelegate&) { return history; };
    std::vector<std::string> queued;
    for (int i = 0; i < 20; ++i) {
      clip::ClipItemRow row;
      row.id = "item-" + std::to_string(i);
      std::string text;
      while (text.size() < 300) text += "копія " + std::to_string(i) + " of a longer text ";
      row.previewText = text;
      row.searchText = text + text;
      row.updatedAt = desktop.clock.wallMilliseconds() - (20 - i) * 60'000LL;
      history->add(row);
      if (i < 8) queued.push_back(row.id);
    }
    app = AppDelegate::make(desktop.environment(&views), ProcessValues{"Zyn", nullptr});
    app->applicationDidFinishLaunching();
    desktop.settle(app);
    app->startQueue(queued);
    app->refreshMenu();
  }
  ShellDesktop desktop;
  MeasuringViews views;
  std::shared_ptr<InMemoryClipboardHistory> history = std::make_shared<InMemoryClipboardHistory>();
  std::shared_ptr<AppDelegate> app;
};

void BM_StatusMenuRebuildWithClipboardRows(benchmark::State& state) {
  ui::testing::application();
  Scene scene;
  if (findRow(scene.views.status.menu, "Clear History…") == nullptr ||
      findRow(scene.views.status.menu, "Queue · 1 of 8") == nullptr) {
    state.SkipWithError("the clipboard section is missing");
    return;
  }
  const int asked = scene.history->excerptRequests;
  for (auto _ : state) scene.app->refreshMenu();
  if (scene.history->excerptRequests != asked) state.SkipWithError("a rebuild asked the history");
  state.counters["rows"] = static_cast<double>(scene.views.status.menu.size());
}
BENCHMARK(BM_StatusMenuRebuildWithClipboardRows)->Unit(benchmark::kMicrosecond);

// Every item new at each rebuild (as after a restart): all twelve rows measured.
void BM_StatusMenuRebuildWithTwelveNewItems(benchmark::State& state) {
  ui::testing::application();
  Scene scene;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (auto& row : scene.history->rows) row.id = "round-" + std::to_string(round) + "-" + row.id;
    state.ResumeTiming();
    scene.app->refreshMenu();
  }
}
BENCHMARK(BM_StatusMenuRebuildWithTwelveNewItems)->Unit(benchmark::kMicrosecond);

void BM_TrayMenuFillWithClipboardRows(benchmark::State& state) {
  ui::testing::application();
  Scene scene;
  QMenu menu;
  for (auto _ : state) ui::TrayMenu::fill(menu, scene.views.status.menu, false);
  state.counters["actions"] = static_cast<double>(menu.actions().size());
}
BENCHMARK(BM_TrayMenuFillWithClipboardRows)->Unit(benchmark::kMicrosecond);

}  // namespace

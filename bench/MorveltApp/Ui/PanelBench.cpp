// The history panel over a running clipboard service with 5,000 and 100,000 items, on Qt's
// offscreen platform: the panel hot key's action to the panel shown with its first rows painted
// (targets: under 150 ms at 5,000 items, under 250 ms at 100,000); a keystroke in the search
// field to the rows updated and painted (target: p95 under 30 ms at 100,000 items, the two-letter
// prefix included); scrolling through all 100,000 rows, each frame the scroll, the rows that
// arrived meanwhile and a full repaint of the list (target: no frame over 16 ms); and the memory
// the panel adds while open (target: under 60 MB).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleFactory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Core/ClipboardBenchHistory.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "Platform/Linux/Qt/QtMainLoop.h"
#include "support/TempFolder.h"

namespace {

using namespace morvelt;
using Steady = std::chrono::steady_clock;

QApplication& application() {
  static int argc = 1;
  static char name[] = "morvelt-panel-bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* made = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    return made;
  }();
  return *app;
}

// A history of `items`, written once per process.
const std::filesystem::path& history(int items) {
  static std::map<int, std::unique_ptr<morvelt::testing::TempFolder>> folders;
  auto& folder = folders[items];
  if (!folder) {
    folder = std::make_unique<morvelt::testing::TempFolder>("morvelt-bench-panel-");
    bench::fillHistory(folder->path(), items);
  }
  return folder->path();
}

double since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double residentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void percentiles(benchmark::State& state, std::vector<double> ms, const std::string& prefix = "") {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters[prefix + "p50_ms"] = at(0.50);
  state.counters[prefix + "p95_ms"] = at(0.95);
  state.counters[prefix + "max_ms"] = ms.back();
}

// Counts the list's paints, and those that showed rows.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QWidget* viewport, QAbstractItemModel* model) : model_(model) { viewport->installEventFilter(this); }
  int paints = 0;
  int paintsWithRows = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      if (model_->rowCount() > 0) ++paintsWithRows;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractItemModel* model_;
};

// The clipboard service over a history, on Qt's loop, and the panel over it.
struct PanelRig {
  explicit PanelRig(int items) : desktop(history(items)) {
    application();
    app::ClipboardEnvironment e{loop,
                                SystemClock::shared(),
                                desktop.board,
                                desktop.front,
                                desktop.windows,
                                desktop.keyboard,
                                desktop.permissions,
                                desktop.secure,
                                desktop.icons};
    e.keychain = [k = desktop.keychain] { return std::make_unique<bench::BenchDesktop::Keychain>(k); };
    e.keyLockFile = desktop.folder / "keychain.lock";
    e.supportDirectory = desktop.folder;
    e.appBuild = "bench";
    e.deviceName = "Bench";
    service = std::make_shared<app::ClipboardService>(e, "com.hollowmarsh.morvelt", [] {});
    service->retention = bench::keepEverything;
    bool started = false;
    service->start([&] { started = true; });
    loop.runUntil([&] { return started; }, std::chrono::seconds(120));
    // The start's upkeep (the first sweep, the icon backfill) ends before anything is measured.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(1500));
    auto providers = app::ClipboardPanelController::forService(service);
    providers.now = [] { return SystemClock::shared().wallMilliseconds(); };
    controller = std::make_unique<app::ClipboardPanelController>(loop, view, std::move(providers));
  }
  ~PanelRig() {
    controller.reset();
    bool stopped = false;
    service->stop([&] { stopped = true; });
    loop.runUntil([&] { return stopped; }, std::chrono::seconds(30));
  }
  PanelRig(const PanelRig&) = delete;
  PanelRig& operator=(const PanelRig&) = delete;

  [[nodiscard]] bool running() const { return service->state().isRunning(); }

  // The panel's hot key: from the action to the first paint of the list with rows.
  double open() {
    const auto start = Steady::now();
    controller->toggle();
    if (!watch) watch = std::make_unique<PaintWatch>(view.list()->viewport(), view.listModel());
    const int before = watch->paintsWithRows;
    loop.runUntil([&] { return view.listModel()->rowCount() > 0 && watch->paintsWithRows > before; },
                  std::chrono::seconds(10));
    return since(start);
  }
  void close() {
    controller->dismiss(app::ClipboardPanelController::DismissReason::escape);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  // One key typed into the search field (a letter, or Backspace with an empty text): to the
  // rows of the new search shown and painted (or "nothing found").
  double keystroke(const QString& letter) {
    int resets = 0;
    auto connection = QObject::connect(view.listModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const int painted = watch->paints;
    const auto start = Steady::now();
    const int key = letter.isEmpty() ? Qt::Key_Backspace : Qt::Key_A;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(view.searchField(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(view.searchField(), &release);
    loop.runUntil([&] { return resets > 0 && watch->paints > painted; }, std::chrono::seconds(10));
    const double ms = since(start);
    QObject::disconnect(connection);
    return ms;
  }

  bench::BenchDesktop desktop;
  linux_qt::QtMainLoop loop;
  std::shared_ptr<app::ClipboardService> service;
  ui::QtClipboardPanelView view;
  std::unique_ptr<app::ClipboardPanelController> controller;
  std::unique_ptr<PaintWatch> watch;
};

// The hot key to the panel with its first rows painted, over and over (the first opening, which
// builds the window, is "first_ms").
void BM_PanelOpen(benchmark::State& state) {
  PanelRig rig(static_cast<int>(state.range(0)));
  if (!rig.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  state.counters["first_ms"] = rig.open();
  rig.close();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(rig.open());
    state.SetIterationTime(ms.back() / 1000.0);
    rig.close();
  }
  percentiles(state, ms);
}
BENCHMARK(BM_PanelOpen)->Arg(5000)->Arg(100000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Keystrokes in the search field: words typed a letter at a time and erased again, each key to
// its rows painted; "prefix2_*" are the keys that made a two-letter query.
void BM_SearchKeystroke(benchmark::State& state) {
  PanelRig rig(static_cast<int>(state.range(0)));
  if (!rig.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  rig.open();
  const std::vector<QString> words{QStringLiteral("th"),      QStringLiteral("re"),     QStringLiteral("release"),
                                   QStringLiteral("звіт"),    QStringLiteral("привіт"), QStringLiteral("ticket-12345"),
                                   QStringLiteral("meeting"), QStringLiteral("deploy"), QStringLiteral("зу")};
  std::vector<double> all;
  std::vector<double> twoLetters;
  for (auto _ : state) {
    for (const auto& word : words) {
      for (int i = 0; i < word.size(); ++i) {
        const double ms = rig.keystroke(word.mid(i, 1));
        if (std::getenv("PANEL_BENCH_TRACE") != nullptr)
          std::fprintf(stderr, "%s %.1f\n", word.left(i + 1).toUtf8().constData(), ms);
        all.push_back(ms);
        if (i == 1) twoLetters.push_back(ms);
      }
      for (int i = 0; i < word.size(); ++i) {
        all.push_back(rig.keystroke({}));
        if (std::getenv("PANEL_BENCH_TRACE") != nullptr) std::fprintf(stderr, "<- %.1f\n", all.back());
      }
    }
  }
  percentiles(state, all);
  percentiles(state, twoLetters, "prefix2_");
  state.counters["keys"] = static_cast<double>(all.size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(5000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Scrolling from the first row to the last of every item, ten rows a frame: each frame moves the
// list, takes the pages that arrived (read off the main thread as the list nears its end) and
// repaints the list. A frame that finds the list's end before the next page is there waits
// for it ("waits"), as the user would see the last rows until it comes. The memory the panel
// added: "open_MB" once it shows its first rows, "scrolled_MB" with every row read.
void BM_ScrollThroughEverything(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  PanelRig rig(items);
  if (!rig.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  const double before = residentMB();
  rig.open();
  rig.loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  const double opened = residentMB();
  std::vector<double> frames;
  int waits = 0;
  for (auto _ : state) {
    QScrollBar* bar = rig.view.list()->verticalScrollBar();
    QWidget* viewport = rig.view.list()->viewport();
    bar->setValue(0);
    for (;;) {
      const auto start = Steady::now();
      bar->setValue(bar->value() + 10 * ui::PanelRowDelegate::rowHeight);
      QCoreApplication::processEvents();
      viewport->repaint();
      frames.push_back(since(start));
      if (bar->value() < bar->maximum()) continue;
      if (!rig.controller->hasMoreRows()) break;
      ++waits;
      const int shown = rig.view.listModel()->rowCount();
      rig.loop.runUntil([&] { return rig.view.listModel()->rowCount() > shown || !rig.controller->hasMoreRows(); },
                        std::chrono::seconds(10));
    }
  }
  percentiles(state, frames);
  std::sort(frames.begin(), frames.end());
  state.counters["p99_ms"] = frames[static_cast<std::size_t>(0.99 * static_cast<double>(frames.size() - 1))];
  state.counters["over16ms"] =
      static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; }));
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["waits"] = waits;
  state.counters["rows"] = rig.view.listModel()->rowCount();
  state.counters["open_MB"] = opened - before;
  state.counters["scrolled_MB"] = residentMB() - before;
}
BENCHMARK(BM_ScrollThroughEverything)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

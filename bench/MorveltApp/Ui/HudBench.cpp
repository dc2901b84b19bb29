// The heads-up display on a headless X server: from the controller's present (and from the
// whole show of a correction: locating the caret of another program over AT-SPI, presenting,
// starting the caret watch) to the X server reporting the window viewable. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include "MorveltApp/Core/Hud/HUDPresenter.h"
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiCaretEvents.h"
#include "Platform/Linux/Atspi/AtspiCaretReader.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Session/InMemoryAppearanceSource.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

using namespace morvelt;
using namespace std::chrono_literals;
using Kind = app::CorrectionHUDModel::Kind;

namespace {

// Shared by both benchmarks. Members are destroyed in reverse order, so the window's process goes
// before the desktop it was started on; the two raw pointers are not owned.
struct World {
  std::unique_ptr<testing::TestDesktop> desktop;
  std::unique_ptr<testing::TestWindowProcess> window;
  QApplication* app = nullptr;
  xcb_connection_t* observer = nullptr;
};

World& world() {
  // Built on the first call and reused afterwards, so the cost of starting the desktop stays out
  // of every measurement. A desktop or window that cannot start ends the process, as neither
  // benchmark can run without it.
  static World w = [] {
    World out;
    testing::TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    options.exportEnvironment = true;
    auto started = testing::TestDesktop::start(options);
    if (!started) {
      std::fprintf(stderr, "no test desktop: %s\n", started.error().c_str());
      std::exit(1);
    }
    out.desktop = std::move(started.value());
    auto window = testing::TestWindowProcess::start(out.desktop->environment(), {"plain"});
    if (!window) {
      std::fprintf(stderr, "no test window: %s\n", window.error().c_str());
      std::exit(1);
    }
    out.window = std::move(window.value());
    // Leaves the caret behind seven typed characters, which gives the caret lookup of the second
    // benchmark a real position to find.
    out.desktop->xdotool({"type", "--delay", "5", "ghbdsn "});
    out.window->waitForText("plain", "ghbdsn ", 10s);
    // Must precede the QApplication, which picks its platform plugin while it is constructed.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv, so they are static: locals would be gone
    // once this lambda returns.
    static int argc = 1;
    static char name[] = "hud_bench";
    static char* argv[] = {name, nullptr};
    out.app = new QApplication(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans"));
    // A connection of its own asks the server whether the window is viewable.
    out.observer = xcb_connect(out.desktop->display().c_str(), nullptr);
    return out;
  }();
  return w;
}

// Makes one blocking round trip to the server. Viewable is stricter than mapped: each ancestor
// must be mapped too, including a frame the window manager may have put around the window. A
// missing reply counts as not viewable.
bool viewable(xcb_connection_t* c, xcb_window_t window) {
  auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool on = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return on;
}

// Runs Qt's events until the window the view shows is viewable on the server; false after 2 s.
bool waitViewable(ui::QtCorrectionHUDView& view) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < deadline) {
    // The view lives on this thread, so its Qt events have to be run between checks. The loop does
    // not sleep, which keeps the error of the measured time to about one pass.
    QCoreApplication::processEvents();
    if (view.window() != nullptr && viewable(world().observer, static_cast<xcb_window_t>(view.window()->winId()))) {
      return true;
    }
  }
  return false;
}

// Runs Qt's events for 30 ms after a teardown, so that work left from one round does not fall into
// the next one's time.
void settle() {
  const auto until = std::chrono::steady_clock::now() + 30ms;
  while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Rounds the index down without interpolating: for 40 samples, 0.5 gives index 19, 0.95 gives 37
  // and 1.0 gives 39, the maximum. The empty check above also keeps size() - 1 from wrapping
  // around.
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(benchmark::State& state, const std::vector<double>& ms) {
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p95_ms"] = percentile(ms, 0.95);
  state.counters["max_ms"] = percentile(ms, 1.0);
}

const app::CorrectionHUDModel model{Kind::hint, "ghbdsn", "привіт ", "", app::HotkeyBinding{40, 0x1800}, {}};

void PresentToViewable(benchmark::State& state) {
  // Called for its effect: the QApplication has to exist before the view is made.
  world();
  InMemoryMainLoop loop;
  InMemoryAppearanceSource appearance;
  app::AppearanceTraits traits(loop, appearance);
  ui::QtCorrectionHUDView view;
  // Declared after the loop, view and traits it is given, so it is destroyed before them.
  app::CorrectionHUDController hud(loop, SystemClock::shared(), view, traits);
  // A fixed anchor keeps the caret lookup out of this measurement; the other benchmark includes
  // it.
  const app::CaretAnchor anchor{{400, 400, 0, 16}, app::CaretAnchor::Source::boundsForRangeBehind};
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    hud.present(model, anchor, std::nullopt);
    if (!waitViewable(view)) {
      state.SkipWithError("the window never became viewable");
      return;
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(elapsed);
    // The library expects seconds: 12.5 ms is passed as 0.0125.
    state.SetIterationTime(elapsed / 1000.0);
    // Takes the display down before the next round; a window still showing would pass the viewable
    // check at once.
    hud.tearDown();
    settle();
  }
  report(state, ms);
}
// Manual time leaves the teardown and the 30 ms of settling out of the result. The fixed count
// gives 40 samples for the percentiles.
BENCHMARK(PresentToViewable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void ShowAtTheCaretToViewable(benchmark::State& state) {
  // Comes before the AT-SPI connection, because the desktop and the window to be read must already
  // be running.
  World& w = world();
  auto bus = atspi::AtspiBus::connect();
  auto focus = atspi::AtspiFocusWatcher::start(bus);
  atspi::AtspiCaretReader reader({bus, focus, {}});
  auto events = atspi::AtspiCaretEvents::start(bus);
  InMemoryMainLoop loop;
  InMemoryAppearanceSource appearance;
  app::AppearanceTraits traits(loop, appearance);
  ui::QtCorrectionHUDView view;
  app::CorrectionHUDController hud(loop, SystemClock::shared(), view, traits);
  app::CaretLocator locator(reader, [] { return ui::QtCorrectionHUDView::primaryMaxY(); });
  // The false predicate and the empty speech callback keep spoken output out of the measured time.
  app::AccessibilityAnnouncer announcer(
      loop, [] { return false; }, [](const std::string&, SpeechPriority) {});
  app::CaretObserver observer(loop, *events);
  app::HUDPresenter presenter(locator, hud, announcer, observer, {}, [] { return ScreenRect{}; });
  const std::int32_t pid = w.window->pid();
  // Warm: the focus watcher has found the field.
  for (int i = 0; i < 100 && !reader.selectedRange(pid); ++i) std::this_thread::sleep_for(10ms);
  std::vector<double> ms;
  int precise = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    presenter.show(Kind::hint, "ghbdsn", "привіт ", "", pid, "");
    if (!waitViewable(view)) {
      state.SkipWithError("the window never became viewable");
      return;
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(elapsed);
    state.SetIterationTime(elapsed / 1000.0);
    // Counted after the time is taken. A total under 40 means that some rounds were shown at an
    // anchor that was not precise, so their times cover a different outcome of the lookup.
    if (presenter.lastAnchor() && presenter.lastAnchor()->isPrecise()) ++precise;
    hud.tearDown();
    settle();
  }
  report(state, ms);
  state.counters["precise_anchors"] = precise;
}
BENCHMARK(ShowAtTheCaretToViewable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

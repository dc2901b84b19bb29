// The application object on an in-memory desktop (the tests' ShellDesktop) with the shipped
// language models and the layouts us, ua(winkeys) and ru:
//  - Launch: from making the application object to the status line "ready · 3 languages ·
//    3 layouts": the models read and decoded, the keychain's key, the rules database opened
//    (made at the first launch, found at a later one), the rules, profiles and libraries
//    loaded, the layout snapshot built and the corrector made; with a stand-in lexicon, and
//    with the system's Hunspell dictionaries loading beside it. Target: under 300 ms.
//  - MenuRebuild: one refreshMenu() with every row the menu has today present (the secure-input
//    notice, the undo and never-correct rows, the pause row, the rules count over 1,000
//    rules, three permission rows, the live-correction line), the rules database closed
//    beforehand: the rebuild reads memory only. Target: under 2 ms.
//  - MenuRebuild_WithTheClipboardSection: the same rows with the sections as well: the front
//    application's row with its icon, two readiness warnings, the "Eagerness" and "Exceptions"
//    submenus, and the clipboard section with twelve items of 300-character previews (each cut
//    to the menu's width, with its age, tool tip and alternates) and an open paste queue of
//    eight entries. The items and the queue's excerpts come from memory: the history is asked
//    for nothing during the rebuilds (checked). Target: under 2 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "ShellDesktop.h"

namespace {

using namespace morvelt;
using namespace morvelt::app;
using namespace morvelt::app::shelltest;

void quietLog() {
  setenv("MORVELT_LOG_FILE", "/dev/null", 1);
  DiagnosticLog::reloadConfiguration();
}

bool ready(const AppDelegate& app) { return app.lastResult().starts_with("ready · "); }

void launchToReady(benchmark::State& state, bool laterLaunch, bool systemLexicon = false) {
  quietLog();
  for (auto _ : state) {
    state.PauseTiming();
    auto desktop = std::make_unique<ShellDesktop>();
    if (laterLaunch) desktop->prepareRulesDatabase();
    // The system's Hunspell dictionaries load on their own thread meanwhile.
    if (systemLexicon) desktop->services.spellLexicon = nullptr;
    state.ResumeTiming();
    auto app = desktop->make(std::make_shared<FakeLiveTap>());
    app->applicationDidFinishLaunching();
    if (!desktop->runUntil([&] { return ready(*app); })) {
      state.SkipWithError("the engine did not get ready");
      return;
    }
    state.PauseTiming();
    app->quit();
    app.reset();
    desktop.reset();
    state.ResumeTiming();
  }
}

void Launch_FirstRun(benchmark::State& state) { launchToReady(state, false); }
void Launch_LaterRun(benchmark::State& state) { launchToReady(state, true); }
BENCHMARK(Launch_FirstRun)->Unit(benchmark::kMillisecond)->Iterations(20);
void Launch_LaterRunWithTheSystemLexicon(benchmark::State& state) { launchToReady(state, true, true); }
BENCHMARK(Launch_LaterRun)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Launch_LaterRunWithTheSystemLexicon)->Unit(benchmark::kMillisecond)->Iterations(5);

void MenuRebuild_EveryRow(benchmark::State& state) {
  quietLog();
  ShellDesktop desktop;
  desktop.permissions.accessibility = false;
  desktop.permissions.post = false;
  auto tap = std::make_shared<FakeLiveTap>();
  tap->permissionMissing = true;
  auto app = desktop.launch(tap);
  // 1,000 never-correct rules.
  std::vector<layout::ExceptionRow> rows;
  for (int i = 0; i < 1000; ++i) {
    const std::string word = "word" + std::to_string(i);
    rows.push_back(layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, 0));
  }
  app->exceptions()->reload(rows);
  // Secure input, an undone correction with its offer, a timed pause.
  desktop.secure.set(true, SecureInputHolder{7, "KeePassXC"});
  desktop.loop.advance(AppDelegate::secureInputPoll);
  layout::SelectionCorrection correction;
  correction.original = "ghbdsn ";
  correction.corrected = "привіт ";
  layout::AppliedCorrection applied(correction, "org.gnome.TextEditor", 42, {}, 0, false, false);
  app->setPending(applied);
  app->setRejected(applied, layout::CorrectionJournal::Rule{{std::nullopt, "ghbdsn"}, "ghbdsn"}, {});
  app->pauseForAWhile();
  app->turnOnLiveCorrection();
  app->rules()->close();
  app->refreshMenu();
  const auto& menu = desktop.views.status.menu;
  for (const char* title : {"Paused — KeePassXC entered password mode", "rules: 1000", "    …everywhere",
                            "Resume (15 min left)", "Accessibility: NOT granted — open…",
                            "Input Monitoring: NOT granted — ask…", "live correction: waiting for permission"}) {
    if (findRow(menu, title) == nullptr) {
      state.SkipWithError(title);
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(menu.size());
  for (auto _ : state) app->refreshMenu();
}
BENCHMARK(MenuRebuild_EveryRow)->Unit(benchmark::kMicrosecond);

void MenuRebuild_WithTheClipboardSection(benchmark::State& state) {
  quietLog();
  ShellDesktop desktop;
  desktop.settings->set("true", Settings::Key::onboarding);
  desktop.permissions.accessibility = false;
  desktop.permissions.post = false;
  desktop.views.icons.insert("org.gnome.TextEditor");
  desktop.front.activate(RunningApplication{std::string("org.gnome.TextEditor"), 42, "Gnome-text-editor"});
  auto history = std::make_shared<InMemoryClipboardHistory>();
  desktop.services.clipboard = [history](AppDelegate&) { return history; };
  std::vector<std::string> queued;
  for (int i = 0; i < 20; ++i) {
    clip::ClipItemRow row;
    row.id = "item-" + std::to_string(i);
    std::string text;
    while (text.size() < 300) text += "копія " + std::to_string(i) + " of a longer text ";
    row.previewText = text;
    row.searchText = text + text;
    row.byteSize = static_cast<std::int64_t>(text.size());
    row.updatedAt = desktop.clock.wallMilliseconds() - (20 - i) * 60'000LL;
    history->add(row);
    if (i < 8) queued.push_back(row.id);
  }
  auto app = desktop.launch(std::make_shared<FakeLiveTap>());
  std::vector<layout::ExceptionRow> rules;
  for (int i = 0; i < 1000; ++i) {
    const std::string word = "word" + std::to_string(i);
    rules.push_back(layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, i));
  }
  app->exceptions()->reload(rules);
  app->startQueue(queued);
  app->rules()->close();
  app->refreshMenu();
  const auto& menu = desktop.views.status.menu;
  for (const char* title : {"Show History…", "Queue · 1 of 8", "Clear History…", "Exceptions (1000)",
                            "⚠︎ Correction is not working", "Correct in “Text Editor”"}) {
    if (findRow(menu, title) == nullptr) {
      state.SkipWithError(title);
      return;
    }
  }
  if (app->queueExcerpts().size() != queued.size()) {
    state.SkipWithError("the queue's excerpts did not arrive");
    return;
  }
  const int excerptsAsked = history->excerptRequests;
  const int countsAsked = history->countRequests;
  state.counters["rows"] = static_cast<double>(menu.size());
  for (auto _ : state) app->refreshMenu();
  if (history->excerptRequests != excerptsAsked || history->countRequests != countsAsked) {
    state.SkipWithError("a rebuild asked the history");
  }
}
BENCHMARK(MenuRebuild_WithTheClipboardSection)->Unit(benchmark::kMicrosecond);

}  // namespace

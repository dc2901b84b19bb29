// Live correction under a person's typing, measured through the whole program: the typing
// robot (tests/support/TypingRobot.h: a keyboard of its own, keys held 40 to 160 ms, presses
// 30 to 250 ms apart with rollover, Shift held across capitals; every fifth sentence in fast
// bursts, every seventh with the space held 150 to 220 ms) types held-out running text the
// models never learned from (tests/fixtures/typing/heldout-sentences.tsv: Ukrainian, Russian,
// English in turn, then the sentences that switch language) on the English layout into the Qt
// test window, each sentence in a fresh field, every tenth in the window of a new process
// (X often gives it the closed window's id).
//
// Reported for each language:
// - words: the share of words the field ends with as meant ("live"; for English, typed on its
//   own layout, a word left as typed), against the share `--check` gets right of the same keys
//   with the words typed before each word ("check"; the live path's goal: within 1 point);
// - sentences: exactly as meant, and as `--check` makes them;
// - keys lost, doubled, re-cased or out of order (goal 0);
// - from the release of the space that ends a corrected word to the field showing it
//   corrected, p50 and p95 (0 for a word shown corrected while the space was still held), and
//   the same from the space going down;
// - from the first key after each word's space going down to the field showing the next word
//   begun ("next", a key held back for a replacement waits for it; with or without the program);
// - the program's reasons for the words it refused or dropped (`live.refused`,
//   `live.invalidated`), which tell a word the live path let go from one the engine read
//   otherwise.
//
// MORVELT_BENCH_PER_LANGUAGE: sentences of each language (60; 15 makes a run of minutes);
// MORVELT_BENCH_NEW_WINDOW_EVERY: the sentences typed in each window (10; 0: one window; with
//   MORVELT_BENCH_APP only where given: each a new process of the application);
// MORVELT_BENCH_HOGS: busy loops on the side, a loaded desktop (e.g. twice the cores:
//   $((2 * $(nproc))));
// MORVELT_BENCH_PROGRAM: another `morvelt` to measure (an older build, for comparison);
// MORVELT_BENCH_SENTENCES: another sentence file of the same form (a few sentences to look into);
// MORVELT_BENCH_COMMAND: a shell command to run on the desktop in place of the program (another
//   layout switcher, with the desktop's throw-away HOME), measured on the same keys; xneur's shipped
//   settings correct nothing until asked, so give it its own:
//   'mkdir -p "$HOME/.xneur" && sed "s/^ManualMode Yes/ManualMode No/" /etc/xneur/xneurrc
//    > "$HOME/.xneur/xneurrc" && exec xneur';
// MORVELT_BENCH_CORE_KEYBOARD=1: the robot types on the core keyboard as a person's keyboard does
//   (TypingRobot::onCoreKeyboard: from the server's own keyboard attached to it), instead of on a
//   keyboard of its own;
// MORVELT_BENCH_LOADED: other desktops at work beside the bench's (tests/support/LoadedDesktop.h:
//   each an X server, a window manager, a session and accessibility bus, a typist, a window
//   redrawn without pause, an accessibility client, memory and disk; 4 is a desktop with a
//   browser, a build and a video call), with MORVELT_BENCH_HOGS or alone;
// MORVELT_BENCH_IM=ibus|fcitx5: that input method in the key path (the test window's Qt takes it
//   from QT_IM_MODULE): the replacements go a key at a time, each once the field shows it;
// MORVELT_BENCH_NO_PROGRAM=1: the robot alone, without the program: each sentence must come out
//   as typed, and "keys" counts what the robot itself lost (goal 0 at every load);
// MORVELT_BENCH_APP: another application to type into, by its typing target's name ("firefox",
//   "gnome-text-editor", "kwrite"...; tests/support/TypingTarget.h), one window for the whole run,
//   in place of the test window. The desktop has no graphics card: GTK 4 (GNOME Text Editor) draws
//   each frame in software (llvmpipe), 10 to 30 ms a frame that holds up each key typed into it;
//   GSK_RENDERER=cairo in the bench's environment draws about as fast as a desktop with one;
// MORVELT_BENCH_LOG: a file to keep the program's log in (with MORVELT_LOG_LEVEL=correction=debug
//   each replacement's "live.timing").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "support/Eventually.h"
#include "support/LoadedDesktop.h"
#include "support/Percentile.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingTarget.h"
#include "support/TypingTrial.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

int numberFromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// What one language's sentences came to.
struct Row {
  int sentences = 0, asMeant = 0, asCheck = 0;
  int words = 0, liveRight = 0, checkRight = 0;
  int keyErrors = 0;
  std::vector<double> latencies, fromPress, nextKey;
  std::map<std::string, int> reasons;  // "refused confidence", "invalidated keysAhead", …

  void add(const Row& other) {
    sentences += other.sentences, asMeant += other.asMeant, asCheck += other.asCheck;
    words += other.words, liveRight += other.liveRight, checkRight += other.checkRight;
    keyErrors += other.keyErrors;
    latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
    fromPress.insert(fromPress.end(), other.fromPress.begin(), other.fromPress.end());
    nextKey.insert(nextKey.end(), other.nextKey.begin(), other.nextKey.end());
    for (const auto& [reason, n] : other.reasons) reasons[reason] += n;
  }
};

double share(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0; }

void printRows(const std::vector<std::pair<std::string, Row>>& rows) {
  std::fprintf(stderr, "\n%-7s %9s %6s %6s %6s %8s %8s %5s %11s %11s %11s\n", "", "sentences", "words", "live",
               "check", "as-meant", "as-check", "keys", "up p50/p95", "down p50/95", "next p50/95");
  for (const auto& [name, row] : rows) {
    std::fprintf(stderr, "%-7s %9d %6d %5.1f%% %5.1f%% %7.1f%% %7.1f%% %5d %6.0f/%-4.0f %6.0f/%-4.0f %6.0f/%-4.0f\n",
                 name.c_str(),
                 row.sentences, row.words, share(row.liveRight, row.words), share(row.checkRight, row.words),
                 share(row.asMeant, row.sentences), share(row.asCheck, row.sentences), row.keyErrors,
                 testing::percentile(row.latencies, 0.50), testing::percentile(row.latencies, 0.95),
                 testing::percentile(row.fromPress, 0.50), testing::percentile(row.fromPress, 0.95),
                 testing::percentile(row.nextKey, 0.50), testing::percentile(row.nextKey, 0.95));
  }
  for (const auto& [name, row] : rows) {
    if (row.reasons.empty()) continue;
    std::fprintf(stderr, "%-7s", name.c_str());
    for (const auto& [reason, n] : row.reasons) std::fprintf(stderr, "  %s %d", reason.c_str(), n);
    std::fprintf(stderr, "\n");
  }
}

void TypingRobotSentences(benchmark::State& state) {
  const char* other = std::getenv("MORVELT_BENCH_PROGRAM");
  const char* command = std::getenv("MORVELT_BENCH_COMMAND");
  const bool withoutProgram = numberFromEnvironment("MORVELT_BENCH_NO_PROGRAM", 0) == 1;
  const int loadedDesktops = numberFromEnvironment("MORVELT_BENCH_LOADED", 0);
  const std::filesystem::path program = other != nullptr ? std::filesystem::path(other) : testing::morveltExecutable();
  const int perLanguage = numberFromEnvironment("MORVELT_BENCH_PER_LANGUAGE", 60);
  const int hogCount = numberFromEnvironment("MORVELT_BENCH_HOGS", 0);
  int newWindowEvery = numberFromEnvironment("MORVELT_BENCH_NEW_WINDOW_EVERY", 10);
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.accessibility = true;
  options.keyringPassword = "bench";
  options.exportEnvironment = true;
  if (const char* im = std::getenv("MORVELT_BENCH_IM")) {
    const auto kind = testing::inputMethodNamed(im);
    if (!kind) return state.SkipWithError("MORVELT_BENCH_IM: none, ibus or fcitx5");
    options.inputMethod = *kind;
  }
  std::optional<testing::TypingApplication> application;
  if (const char* app = std::getenv("MORVELT_BENCH_APP")) {
    application = testing::typingApplicationNamed(app);
    if (!application) return state.SkipWithError("MORVELT_BENCH_APP: no such typing target");
    // Firefox and Qt 5 show their text over the accessibility bus only with the session's switch on.
    options.assistiveTechnologies = true;
  }
  auto started = testing::TestDesktop::start(options);
  if (!started) return state.SkipWithError(started.error().c_str());
  auto desktop = std::move(started.value());
  // The field typed into: the test window's, or the application's, read as the test window's.
  std::unique_ptr<testing::TestWindowProcess> window;
  std::unique_ptr<testing::TypingTarget> target;
  if (application && *application != testing::TypingApplication::testWindow) {
    auto made = testing::TypingTarget::start(*application, *desktop);
    if (!made) return state.SkipWithError(made.error().c_str());
    target = std::move(made.value());
  } else {
    auto opened = testing::TestWindowProcess::start(desktop->environment(), {"plain"});
    if (!opened) return state.SkipWithError(opened.error().c_str());
    window = std::move(opened.value());
  }
  const auto field = [&]() -> testing::TestWindowProcess& { return target ? target->reader() : *window; };
  const auto config = desktop->home() / ".config" / "morvelt";
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json") << R"({"onboarding.v1": true, "live-correction-opt-in.v1": true})";
  const auto log = desktop->home() / "morvelt.log";
  auto env = desktop->environment();
  env.insert(env.end(), {{"LANGUAGE", std::string("en")},
                         {"QT_QPA_PLATFORM", std::string("xcb")},
                         {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
                         {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                         {"MORVELT_LOG_FILE", log.string()}});
  desktop->xdotool({"mousemove", "1", "1"});
  auto launched = withoutProgram       ? desktop->launch({"sleep", "infinity"}, env)
                  : command != nullptr ? desktop->launch({"/bin/sh", "-c", command}, env)
                                       : desktop->launch({program.string()}, env);
  if (!launched) return state.SkipWithError(launched.error().c_str());
  if (command == nullptr && !withoutProgram &&
      !testing::eventually([&] { return testing::readWholeFile(log).find("tap.started") != std::string::npos; }, 30s)) {
    return state.SkipWithError("the program did not start its live tap");
  }
  if (target) {
    // An application keeps one window for the run unless asked for new ones.
    if (std::getenv("MORVELT_BENCH_NEW_WINDOW_EVERY") == nullptr) newWindowEvery = 0;
    target->waitForFocus(5s);
  } else {
    window->waitForFocus("plain", 2s);
  }
  const char* core = std::getenv("MORVELT_BENCH_CORE_KEYBOARD");
  auto robot = core != nullptr && std::string(core) == "1" ? testing::TypingRobot::onCoreKeyboard(desktop->display())
                                                           : testing::TypingRobot::start(desktop->display());
  if (!robot) return state.SkipWithError(robot.error().c_str());
  if (!robot.value()->followFocus()) return state.SkipWithError("the robot's keyboard took no focus");
  const auto map = testing::KeyboardMap::threeLanguage();
  if (!map) return state.SkipWithError("no XKB keymap");

  // Ukrainian, Russian and English in turn, then the writers who change language.
  const char* sentences = std::getenv("MORVELT_BENCH_SENTENCES");
  const auto all = testing::loadSentences(sentences != nullptr ? std::filesystem::path(sentences)
                                                               : std::filesystem::path(MORVELT_SOURCE_DIR) / "tests" /
                                                                     "fixtures" / "typing" / "heldout-sentences.tsv");
  std::map<std::string, std::vector<testing::Sentence>> byLanguage;
  for (const auto& s : all) {
    if (static_cast<int>(byLanguage[s.language].size()) < perLanguage) byLanguage[s.language].push_back(s);
  }
  const std::vector<std::string> languages{"uk", "ru", "en", "mix", "switch"};
  std::vector<testing::Sentence> order;
  for (std::size_t i = 0;; ++i) {
    bool any = false;
    for (const char* language : {"uk", "ru", "en"}) {
      if (i < byLanguage[language].size()) order.push_back(byLanguage[language][i]), any = true;
    }
    if (!any) break;
  }
  for (const char* language : {"mix", "switch"}) {
    for (const auto& s : byLanguage[language]) order.push_back(s);
  }
  std::vector<std::vector<testing::TypingRobot::Press>> keys;
  std::vector<std::string> typed;
  for (const auto& s : order) {
    keys.push_back(map->keysFor(s).value_or(std::vector<testing::TypingRobot::Press>{}));
    typed.push_back(map->typedText(keys.back()));
  }
  auto expected = testing::prefixExpectations(typed, desktop->environment());
  // Without the program each sentence stays as typed.
  if (withoutProgram) {
    for (const auto& text : typed) {
      testing::WordReadings asTyped;
      for (const auto& word : testing::wordsOf(text)) asTyped.words.push_back({word});
      expected[text] = asTyped;
    }
  }

  // Another program: typed into until it corrects a word, so that it is known to be ready.
  if (command != nullptr) {
    std::mt19937 warmUp(1);
    const testing::Sentence hello{"uk", "привіт"};
    const auto helloKeys = map->keysFor(hello).value_or(std::vector<testing::TypingRobot::Press>{});
    bool ready = false;
    for (int attempt = 0; attempt < 10 && !ready; ++attempt) {
      ready = testing::typeSentence(*robot.value(), field(), "plain", *map, helloKeys, hello.meant,
                                    testing::TypingRobot::Timing::human(), warmUp, 3s)
                  .exact;
    }
    if (!ready) std::fprintf(stderr, "the command corrected no warm-up word; measured anyway\n");
  }

  const auto started_at = std::chrono::steady_clock::now();
  std::optional<testing::CpuHogs> hogs;
  if (hogCount > 0) hogs.emplace(hogCount);
  std::unique_ptr<testing::LoadedDesktop> loaded;
  if (loadedDesktops > 0) {
    testing::LoadedDesktopOptions load;
    load.desktops = loadedDesktops;
    auto made = testing::LoadedDesktop::start(load);
    if (!made) return state.SkipWithError(made.error().c_str());
    loaded = std::move(made.value());
  }
  for (auto _ : state) {
    std::mt19937 random(27);
    std::map<std::string, Row> rows;
    std::vector<std::string> windowIDs{desktop->activeWindow()};
    int newWindows = 0, reusedIDs = 0, typedSentences = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto want = expected.find(typed[i]);
      if (keys[i].empty() || want == expected.end()) continue;
      // Every tenth sentence in the window of a new process.
      if (newWindowEvery > 0 && static_cast<int>(i % static_cast<std::size_t>(newWindowEvery)) == newWindowEvery - 1) {
        pid_t pid = 0;
        if (target) {
          // The application's process ends first: a second start would hand its window to the first.
          target->close();
          target.reset();
          auto made = testing::TypingTarget::start(*application, *desktop);
          if (!made) return state.SkipWithError(made.error().c_str());
          target = std::move(made.value());
          pid = target->pid();
        } else {
          window.reset();
          auto next = testing::TestWindowProcess::start(desktop->environment(), {"plain"});
          if (!next) {
            const auto focus = desktop->xdotool({"getwindowfocus", "getwindowname"});
            std::fprintf(stderr, "the new window did not take the focus; active %s, focus %s\n",
                         desktop->activeWindow().c_str(), focus.output.c_str());
          }
          if (!next) return state.SkipWithError(next.error().c_str());
          window = std::move(next.value());
          pid = window->pid();
        }
        if (!robot.value()->followFocus(pid))
          std::fprintf(stderr, "the robot's keyboard took no focus in the new window\n");
        const std::string id = desktop->activeWindow();
        ++newWindows;
        if (std::find(windowIDs.begin(), windowIDs.end(), id) != windowIDs.end()) ++reusedIDs;
        windowIDs.push_back(id);
      }
      testing::TypingRobot::Timing timing = testing::TypingRobot::Timing::human();
      if (i % 5 == 4) timing = testing::TypingRobot::Timing::fast();
      if (i % 7 == 6) timing.holdMin = 150, timing.holdMax = 220;
      if (target) {
        target->empty(robot.value().get());
      } else {
        testing::emptyField(*robot.value(), *window, "plain");
      }
      const std::size_t logged = testing::readWholeFile(log).size();
      const auto result = testing::typeSentence(*robot.value(), field(), "plain", *map, keys[i], want->second.text(),
                                                timing, random, 3s);
      const std::string said = testing::readWholeFile(log).substr(logged);
      ++typedSentences;

      Row& row = rows[order[i].language];
      ++row.sentences;
      const auto meant = testing::wordsOf(order[i].meant);
      const auto got = testing::wordsOf(result.field);
      bool asCheck = got.size() == want->second.words.size();
      for (std::size_t k = 0; k < meant.size(); ++k) {
        ++row.words;
        if (k < got.size() && got[k] == meant[k]) ++row.liveRight;
        if (want->second.accepts(k, meant[k])) ++row.checkRight;
        asCheck = asCheck && k < got.size() && want->second.accepts(k, got[k]);
      }
      if (result.field == order[i].meant + " ") ++row.asMeant;
      if (asCheck && result.field.size() > 1 && result.field.back() == ' ') ++row.asCheck;
      row.keyErrors += result.keyErrors;
      row.latencies.insert(row.latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
      row.fromPress.insert(row.fromPress.end(), result.latenciesFromPressMs.begin(), result.latenciesFromPressMs.end());
      row.nextKey.insert(row.nextKey.end(), result.nextKeyMs.begin(), result.nextKeyMs.end());
      testing::countLiveReasons(said, row.reasons);
      if (!asCheck) {
        std::fprintf(stderr, "[%s] typed «%s» want «%s» got «%s»\n", order[i].language.c_str(), typed[i].c_str(),
                     want->second.text().c_str(), result.field.c_str());
        // What the program said of the sentence's words, to tell its causes apart.
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
          if (line.find("live.") != std::string::npos) std::fprintf(stderr, "    %s\n", line.c_str());
        }
      }
      // The figures so far, for a run watched as it goes.
      if (typedSentences % 25 == 0) {
        Row sum;
        for (const auto& [language, r] : rows) sum.add(r);
        std::fprintf(stderr, "after %d sentences: live %.1f %%, check %.1f %%, keys lost or reordered %d\n",
                     typedSentences, share(sum.liveRight, sum.words), share(sum.checkRight, sum.words), sum.keyErrors);
      }
    }
    std::vector<std::pair<std::string, Row>> table;
    Row sum;
    for (const auto& language : languages) {
      if (rows.count(language) == 0) continue;
      table.emplace_back(language, rows[language]);
      sum.add(rows[language]);
    }
    table.emplace_back("all", sum);
    printRows(table);
    std::fprintf(stderr, "%s, new windows %d (%d with an id seen before), busy loops %d, %s%s, %.0f s\n",
                 target ? target->name().c_str() : "the test window", newWindows, reusedIDs, hogCount,
                 loaded ? loaded->describe().c_str() : "no other desktops", withoutProgram ? ", the robot alone" : "",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at).count());
    for (const auto& [language, row] : table) {
      state.counters[language + "_live_pct"] = share(row.liveRight, row.words);
      state.counters[language + "_check_pct"] = share(row.checkRight, row.words);
    }
    state.counters["sentences"] = sum.sentences;
    state.counters["as_meant_pct"] = share(sum.asMeant, sum.sentences);
    state.counters["as_check_pct"] = share(sum.asCheck, sum.sentences);
    state.counters["keys_lost_or_reordered"] = sum.keyErrors;
    state.counters["latency_p50_ms"] = testing::percentile(sum.latencies, 0.50);
    state.counters["latency_p95_ms"] = testing::percentile(sum.latencies, 0.95);
    state.counters["latency_from_press_p50_ms"] = testing::percentile(sum.fromPress, 0.50);
    state.counters["latency_from_press_p95_ms"] = testing::percentile(sum.fromPress, 0.95);
    state.counters["next_key_p50_ms"] = testing::percentile(sum.nextKey, 0.50);
    state.counters["next_key_p95_ms"] = testing::percentile(sum.nextKey, 0.95);
  }
  loaded.reset();
  hogs.reset();
  testing::terminate(*launched);
  if (const char* keep = std::getenv("MORVELT_BENCH_LOG")) {
    std::error_code ignored;
    std::filesystem::copy_file(log, keep, std::filesystem::copy_options::overwrite_existing, ignored);
  }
}

}  // namespace

BENCHMARK(TypingRobotSentences)->Iterations(1)->Unit(benchmark::kSecond);

// Live correction across the desktops people type on: window manager × application × keyboard,
// measured through the whole program. For each cell a test desktop of its own (three layouts,
// the accessibility bus with the session's assistive technologies on, an unlocked keyring, the
// window manager of the cell), the application of the cell started into an empty field
// (tests/support/TypingTarget.h: the Qt 6 test window, Mousepad (GTK 3), FeatherPad (Qt 5),
// Firefox with a textarea, Chromium with a textarea without and with its accessibility switch,
// KWrite with a document), the program with live correction on, and the typing robot
// (tests/support/TypingRobot.h, a person's timing) typing a handful of held-out sentences
// (tests/fixtures/typing/heldout-sentences.tsv, Ukrainian and Russian in turn, on the English
// layout) on the keyboard of the cell: a second master keyboard of the robot's own ("second"),
// or the core keyboard ("core": TypingRobot::onCoreKeyboard, through the core keyboard's own
// slave, as a person's keyboard types). Chromium takes keys from the last master keyboard alone:
// with the robot's second one there, the program's corrections never reach it, and its row says
// so (0% corrected, no key lost). The field is read back without typing (the test window's own
// reports, its page's title for Chromium, or AT-SPI). Terminals (tests/support/TerminalTarget.h: xterm, xfce4-terminal,
// mate-terminal, qterminal, konsole) run `cat > FILE`: each sentence is typed as a line (with a space and Return), and
// what reached the program is read from FILE.
//
// Reported for each cell:
// - start: how long the window manager, the application (to its field focused) and the program
//   (to its live tap) took to start, in seconds;
// - words: typed; corrected (the field ends with the word as meant); left as typed; wrong
//   (neither: damaged, or read otherwise); and the share `--check` of the same keys gets right;
// - keys: keys lost, doubled, re-cased or moved (the key distance of TypingTrial.h; goal 0),
//   with "(n case)" for those only a letter's case tells apart (a Shift not seen: Qt 5 reads
//   Shift from the core keyboard's state alone, so FeatherPad takes a capital typed on another
//   master keyboard small);
// - active: after each correction (250 ms after the field showed it), whether the window
//   manager still names the window typed into active (`_NET_ACTIVE_WINDOW`), as "kept/seen";
//   "lost" counts the sentences during which it named another window or none at any moment;
// - focus: the same for the core keyboard's focus (in the window typed into, or its frame);
// - p50/p95: from the space that ended a corrected word going down to the field showing the
//   correction, in ms;
// - the program's reasons for the words it let go (`live.refused`, `live.invalidated`).
// For a terminal, in place of the corrections (nothing is typed into a terminal as the user types):
// - offered: the words typed in the wrong layout (those `--check` corrects) that were offered
//   (`hint.offered`), as "offered/wrong";
// - keys: keys lost, doubled or moved in the line the program got (goal 0); esc: escape
//   sequences in it (a key of Shift or an arrow typed into the terminal; goal 0).
//
// Usage: build/bench/typing_matrix [options]; each option also as an environment variable.
//   --wm=openbox,metacity,…   MORVELT_MATRIX_WM        window managers (openbox, metacity, mutter,
//                                                      xfwm4, i3, kwin_x11, fluxbox; all)
//   --app=mousepad,…          MORVELT_MATRIX_APP       applications (test-window, mousepad,
//                                                      featherpad, firefox, chromium,
//                                                      chromium-a11y, kwrite, and the terminals
//                                                      xterm, xfce4-terminal, mate-terminal,
//                                                      qterminal, konsole; all)
//   --keyboard=second,core    MORVELT_MATRIX_KEYBOARD  keyboards (both)
//   --im=none,ibus,fcitx5     MORVELT_MATRIX_IM        the input method in the key path (none),
//                                                      set up as GNOME (IBus) and KDE (Fcitx 5) do
//   --sentences=N             MORVELT_MATRIX_SENTENCES sentences per cell (4)
//   --new-window-every=N      MORVELT_MATRIX_NEW_WINDOW_EVERY  a new process's window after every
//                                                      N sentences (0: one window a cell)
//   --loaded=N                MORVELT_MATRIX_LOADED    N other desktops at work beside the run
//                                                      (tests/support/LoadedDesktop.h)
//   --hogs=N                  MORVELT_MATRIX_HOGS      N busy loops beside the run (e.g. twice
//                                                      the cores: $((2 * $(nproc))))
//   --timing=human|fast|mixed MORVELT_MATRIX_TIMING    the robot's pace: a person's (keys held
//                                                      40-160 ms, 30-250 ms apart), fast bursts
//                                                      (30-70 ms apart: the next word's keys come
//                                                      while the last one is replaced), or
//                                                      mixed (every fifth sentence fast, every
//                                                      seventh with keys held 150-220 ms)
//   --logs=FOLDER             MORVELT_MATRIX_LOGS      keeps each cell's program log there
//                                                      (<wm>-<app>-<keyboard>-<im>.log), with the
//                                                      corrections' timing (correction=debug)
//   --no-program              MORVELT_MATRIX_NO_PROGRAM=1  the robot alone: keys lost without
//                                                      the program (its words stay as typed)
//   --chord-probe=GAPS        MORVELT_MATRIX_CHORD_PROBE  instead of typing, runs the program's
//                                                      chord probe (`--chord-probe --gaps GAPS`)
//                                                      into each cell's field, with
//                                                      --sentences=N trials a pause; its rows go to
//                                                      docs/results/afterchord.tsv
//   --typist=COMMAND          MORVELT_MATRIX_TYPIST    another typist in the robot's place on the
//                                                      core keyboard, a process of its own (starved
//                                                      beside busy loops as the rest of the machine
//                                                      is: a key may stay down past the repeat
//                                                      delay): run as COMMAND HOLD_MS GAP_MS TEXT
//                                                      with HUMANTYPE_PHYSICAL=1, each sentence in
//                                                      one go (fast bursts: keys held 60 ms, 35 ms
//                                                      apart; --timing=human: 90 and 140 ms)
//   MORVELT_BENCH_PROGRAM     another `morvelt` to measure (a build of another design)
//   MORVELT_BENCH_SENTENCES   another sentence file of the same form
// One cell: --wm=metacity --app=mousepad --keyboard=second --im=ibus; one row: --wm=metacity.
// The whole matrix (7 × 4 × 2 cells, 4 sentences each) takes about an hour.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/FocusTimeline.h"
#include "support/LoadedDesktop.h"
#include "support/Percentile.h"
#include "support/Process.h"
#include "support/TerminalTarget.h"
#include "support/TestDesktop.h"
#include "support/TypingTarget.h"
#include "support/TypingTrial.h"

using namespace morvelt;
using namespace morvelt::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

// An option's value: --name=value, else the environment variable, else the fallback.
std::string option(int argc, char** argv, const std::string& name, const char* variable, const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
    if (arg == "--" + name) return "1";
  }
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

double seconds(std::chrono::milliseconds ms) { return static_cast<double>(ms.count()) / 1000.0; }

struct Cell {
  WindowManagerKind windowManager;
  TypingApplication application;
  bool coreKeyboard;
  std::optional<TerminalApplication> terminal;  // a terminal in the application's place
  InputMethodKind inputMethod = InputMethodKind::none;
  [[nodiscard]] std::string applicationName() const {
    return terminal ? terminalApplicationName(*terminal) : typingApplicationName(application);
  }
  [[nodiscard]] std::string name() const {
    return windowManagerName(windowManager) + " " + applicationName() + " " + (coreKeyboard ? "core" : "second") +
           " " + inputMethodName(inputMethod);
  }
};

struct CellResult {
  std::string error;  // why the cell did not run (to its end)
  double windowManagerStart = 0, applicationStart = 0, programStart = 0;
  int sentences = 0, words = 0, corrected = 0, leftAsTyped = 0, wrong = 0, checkRight = 0;
  int keyErrors = 0, keyErrorsInCase = 0;
  // Sentences with a key lost or moved, or a word neither as typed nor as `--check` reads it.
  int damaged = 0;
  int corrections = 0, activeKept = 0, focusKept = 0, sentencesLosingActive = 0;
  std::map<std::string, int> reasons;
  std::vector<double> latencies;
  int offered = 0, wrongLayout = 0, escapes = 0;  // a terminal's
};

struct Run {
  std::filesystem::path program;
  std::string timing = "human";  // human, fast or mixed
  std::filesystem::path logs;    // where each cell's log is kept, if anywhere
  bool withProgram = true;
  std::string chordProbeGaps;  // the chord probe's pauses, instead of typing
  int newWindowEvery = 0;
  std::string typist;  // a command in the robot's place, if any
  std::vector<Sentence> sentences;
  std::vector<std::vector<TypingRobot::Press>> keys;
  std::vector<std::string> typed;
  std::map<std::string, WordReadings> expected;
  const KeyboardMap* map = nullptr;
};

// The robot's pace for the `index`th sentence of a cell.
TypingRobot::Timing timingFor(const Run& run, std::size_t index) {
  if (run.timing == "fast") return TypingRobot::Timing::fast();
  TypingRobot::Timing timing = TypingRobot::Timing::human();
  if (run.timing == "mixed") {
    if (index % 5 == 4) timing = TypingRobot::Timing::fast();
    if (index % 7 == 6) timing.holdMin = 150, timing.holdMax = 220;
  }
  return timing;
}

// Of `errors` keys lost or moved in `text`, typed as `keys` and a space, those only a letter's case
// tells apart (Shift not seen).
int caseOnly(const KeyboardMap& map, const std::string& text, std::vector<TypingRobot::Press> keys, int errors) {
  auto caseless = map.keysOf(text);
  for (auto& readings : caseless) {
    for (auto& press : readings) press.shift = false;
  }
  keys.push_back({65, false});  // the final space
  for (auto& press : keys) press.shift = false;
  return errors - std::min(errors, keyDistance(caseless, keys));
}

// The program with live correction on (unless the run has none), its log at `log`; false, with
// the error, when it did not start its live tap.
bool startProgram(TestDesktop& desktop, const Run& run, const std::filesystem::path& log, CellResult& result,
                  std::optional<ProcessRecord>& program) {
  const auto config = desktop.home() / ".config" / "morvelt";
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json") << R"({"onboarding.v1": true, "live-correction-opt-in.v1": true})";
  if (!run.withProgram) return true;
  auto env = desktop.environment();
  env.insert(env.end(), {{"LANGUAGE", std::string("en")},
                         {"QT_QPA_PLATFORM", std::string("xcb")},
                         {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
                         {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                         {"MORVELT_LOG_FILE", log.string()}});
  if (!run.logs.empty()) env.emplace_back("MORVELT_LOG_LEVEL", std::string("correction=debug"));
  const auto began = Clock::now();
  auto launched = desktop.launch({run.program.string()}, env);
  if (!launched) {
    result.error = launched.error();
    return false;
  }
  program = launched.value();
  if (!eventually([&] { return testing::readWholeFile(log).find("tap.started") != std::string::npos; }, 60s)) {
    result.error = "the program did not start its live tap";
    return false;
  }
  result.programStart = std::chrono::duration<double>(Clock::now() - began).count();
  return true;
}

// The cell's robot, its keyboard's focus on a window of `pid`; nothing, with the error, when not.
std::unique_ptr<TypingRobot> startRobot(const TestDesktop& desktop, const Cell& cell, pid_t pid, CellResult& result) {
  auto made = cell.coreKeyboard ? TypingRobot::onCoreKeyboard(desktop.display())
                                : TypingRobot::start(desktop.display());
  if (!made) {
    result.error = made.error();
    return nullptr;
  }
  auto robot = std::move(made.value());
  if (!robot->followFocus(pid)) {
    result.error = "the robot's keyboard took no focus";
    return nullptr;
  }
  return robot;
}

// The cell's desktop; nothing, with the error, when it did not start.
std::unique_ptr<TestDesktop> startDesktop(const Cell& cell, CellResult& result) {
  auto options = TestDesktopOptions::threeLanguageKeyboard();
  options.useWindowManager(cell.windowManager);
  options.accessibility = true;
  options.assistiveTechnologies = true;
  options.keyringPassword = "bench";
  options.inputMethod = cell.inputMethod;
  auto started = TestDesktop::start(options);
  if (!started) {
    result.error = started.error();
    return nullptr;
  }
  auto desktop = std::move(started.value());
  result.windowManagerStart = seconds(desktop->windowManagerStartTime());
  // The core pointer rests in the top-left corner, out of the way of the fields.
  desktop->xdotool({"mousemove", "1", "1"});
  return desktop;
}

// The program's chord probe into the cell's field: its result lines on standard output, its rows
// appended to docs/results/afterchord.tsv.
void probeCell(TestDesktop& desktop, const Run& run, int trials) {
  const auto config = desktop.home() / ".config" / "morvelt";
  std::filesystem::create_directories(config);
  auto env = desktop.environment();
  env.insert(env.end(), {{"LANGUAGE", std::string("en")}, {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")}});
  const auto done = testing::runProgram(run.program,
                                        {"--chord-probe", "--gaps", run.chordProbeGaps, "--trials",
                                         std::to_string(trials), "--out",
                                         (std::filesystem::path(MORVELT_SOURCE_DIR) / "docs" / "results").string()},
                                        env, std::chrono::minutes(15));
  std::istringstream lines(done.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("afterChord") != std::string::npos || line.find("поверхня") != std::string::npos ||
        line.find("КОНТРОЛЬ") != std::string::npos || line.find("трайл") != std::string::npos) {
      std::printf("    %s\n", line.c_str());
    }
  }
  std::printf("    exit %d\n", done.exitStatus);
  std::fflush(stdout);
}

// The `index`th sentence and a space typed by the run's typist in one go; the field once it holds
// what is expected, or once it stays as it is.
TrialResult typeByTypist(const TestDesktop& desktop, const Run& run, std::size_t index, TestWindowProcess& field,
                         const std::string& expected) {
  const bool fast = run.timing != "human";
  auto env = desktop.environment();
  env.emplace_back("HUMANTYPE_PHYSICAL", std::string("1"));
  env.emplace_back("HUMANTYPE_TAIL", std::string("0.2"));
  const auto typed = runProgram(
      "/bin/sh",
      {"-c", run.typist + " \"$@\"", "typist", fast ? "60" : "90", fast ? "35" : "140", run.typed[index] + " "}, env,
      120s);
  if (typed.exitStatus != 0) std::fprintf(stderr, "  the typist: %s\n", describeFailure(typed, 120s).c_str());
  TrialResult result;
  if (!field.waitForText(TypingTarget::field, expected + " ", 4s)) {
    // Whatever it comes to: the field once it has not changed for a while.
    std::string last;
    for (int still = 0; still < 3;) {
      field.poll(400ms);
      const std::string now = field.text(TypingTarget::field);
      still = now == last ? still + 1 : 0;
      last = now;
    }
  }
  result.field = field.text(TypingTarget::field);
  auto sent = run.keys[index];
  sent.push_back({65, false});  // the space
  result.keyErrors = keyDistance(run.map->keysOf(result.field), sent);
  result.exact = result.field == expected + " ";
  return result;
}

CellResult runCell(const Cell& cell, const Run& run) {
  CellResult result;
  auto desktop = startDesktop(cell, result);
  if (!desktop) return result;
  auto opened = TypingTarget::start(cell.application, *desktop);
  if (!opened) {
    result.error = opened.error();
    return result;
  }
  auto target = std::move(opened.value());
  result.applicationStart = seconds(target->startTime());
  if (!run.chordProbeGaps.empty()) {
    std::printf("%s\n", cell.name().c_str());
    probeCell(*desktop, run, static_cast<int>(run.sentences.size()));
    result.error = "the chord probe ran";
    return result;
  }

  const auto log = desktop->home() / "morvelt.log";
  std::optional<ProcessRecord> program;
  if (!startProgram(*desktop, run, log, result, program)) return result;
  if (!target->waitForFocus(5s)) {
    result.error = "the field lost the focus as the program started";
    return result;
  }
  const std::uint32_t window = static_cast<std::uint32_t>(std::stoul(target->window()));
  auto watched = FocusTimeline::start(desktop->display());
  if (!watched) {
    result.error = watched.error();
    return result;
  }
  auto timeline = std::move(watched.value());
  auto robot = startRobot(*desktop, cell, target->pid(), result);
  if (!robot) return result;

  std::mt19937 random(27);
  std::uint32_t typedInto = window;
  for (std::size_t i = 0; i < run.sentences.size(); ++i) {
    const auto want = run.expected.find(run.typed[i]);
    if (run.keys[i].empty() || (run.withProgram && want == run.expected.end())) continue;
    if (run.newWindowEvery > 0 && i > 0 && i % static_cast<std::size_t>(run.newWindowEvery) == 0) {
      target.reset();
      auto next = TypingTarget::start(cell.application, *desktop);
      if (!next) {
        result.error = "a new window: " + next.error();
        break;
      }
      target = std::move(next.value());
      typedInto = static_cast<std::uint32_t>(std::stoul(target->window()));
      if (!robot->followFocus(target->pid())) {
        std::fprintf(stderr, "  the robot's keyboard took no focus in the new window\n");
      }
    }
    target->empty(robot.get());
    const std::size_t logged = testing::readWholeFile(log).size();
    const std::string expectedText = run.withProgram ? want->second.text() : run.typed[i];
    const auto from = Clock::now();
    const auto trial = run.typist.empty() ? typeSentence(*robot, target->reader(), TypingTarget::field, *run.map,
                                                         run.keys[i], expectedText, timingFor(run, i), random, 4s)
                                          : typeByTypist(*desktop, run, i, target->reader(), expectedText);
    const auto to = Clock::now();
    const std::string said = testing::readWholeFile(log).substr(std::min(logged, testing::readWholeFile(log).size()));
    ++result.sentences;
    const auto meant = wordsOf(run.sentences[i].meant);
    const auto typedWords = wordsOf(run.typed[i]);
    const auto got = wordsOf(trial.field);
    for (std::size_t k = 0; k < meant.size(); ++k) {
      ++result.words;
      const std::string word = k < got.size() ? got[k] : std::string();
      if (word == meant[k] && typedWords[k] != meant[k]) ++result.corrected;
      else if (word == typedWords[k] && typedWords[k] != meant[k]) ++result.leftAsTyped;
      else if (word != meant[k]) ++result.wrong;
      if (want != run.expected.end() && want->second.accepts(k, meant[k])) ++result.checkRight;
    }
    result.keyErrors += trial.keyErrors;
    result.keyErrorsInCase += caseOnly(*run.map, trial.field, run.keys[i], trial.keyErrors);
    bool damaged = trial.keyErrors > 0 || got.size() != typedWords.size();
    for (std::size_t k = 0; !damaged && k < got.size(); ++k) {
      damaged = got[k] != typedWords[k] && (want == run.expected.end() || !want->second.accepts(k, got[k]));
    }
    if (damaged) ++result.damaged;
    result.latencies.insert(result.latencies.end(), trial.latenciesFromPressMs.begin(),
                            trial.latenciesFromPressMs.end());
    for (const auto& [word, moment] : trial.correctedAt) {
      // A word the program typed over (not one whose letter came out in another case).
      if (word >= got.size() || word >= typedWords.size() || sameIgnoringCase(got[word], typedWords[word])) continue;
      ++result.corrections;
      const auto sample = timeline->at(moment + 250ms);
      if (sample.active == typedInto) ++result.activeKept;
      if (timeline->focusWithin(sample, typedInto)) ++result.focusKept;
    }
    const auto seen = timeline->between(from, to);
    if (std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.active != typedInto; })) {
      ++result.sentencesLosingActive;
    }
    countLiveReasons(said, result.reasons);
    if (trial.keyErrors > 0 || (run.withProgram && trial.field != want->second.text() + " ")) {
      std::fprintf(stderr, "  typed «%s» want «%s» got «%s» (keys %d)\n", run.typed[i].c_str(), expectedText.c_str(),
                   trial.field.c_str(), trial.keyErrors);
    }
  }
  robot.reset();
  timeline.reset();
  target.reset();
  if (program) terminate(*program);
  if (!run.logs.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(run.logs, ec);
    std::string name = cell.name();
    std::replace(name.begin(), name.end(), ' ', '-');
    std::filesystem::copy_file(log, run.logs / (name + ".log"), std::filesystem::copy_options::overwrite_existing, ec);
  }
  return result;
}

// A terminal running `cat > FILE` in the application's place: each sentence typed as a line.
CellResult runTerminalCell(const Cell& cell, const Run& run) {
  CellResult result;
  auto desktop = startDesktop(cell, result);
  if (!desktop) return result;
  const auto opening = Clock::now();
  auto opened = TerminalTarget::start(*cell.terminal, *desktop);
  if (!opened) {
    result.error = opened.error();
    return result;
  }
  auto terminal = std::move(opened.value());
  result.applicationStart = std::chrono::duration<double>(Clock::now() - opening).count();
  const auto log = desktop->home() / "morvelt.log";
  std::optional<ProcessRecord> program;
  if (!startProgram(*desktop, run, log, result, program)) return result;
  auto robot = startRobot(*desktop, cell, terminal->pid(), result);
  if (!robot) return result;
  std::mt19937 random(27);
  std::string lines;
  for (std::size_t i = 0; i < run.sentences.size(); ++i) {
    const auto want = run.expected.find(run.typed[i]);
    if (run.keys[i].empty() || want == run.expected.end()) continue;
    const std::size_t logged = testing::readWholeFile(log).size();
    const std::size_t before = lines.size();
    typeLine(*robot, run.keys[i], timingFor(run, i), random);
    lines += run.typed[i] + " \n";
    terminal->waitForWritten(lines, 5s);
    // Each word typed in the wrong layout is offered as its space is typed; Return follows it.
    const auto typedWords = wordsOf(run.typed[i]);
    int wrong = 0;
    for (std::size_t k = 0; k < typedWords.size(); ++k) {
      if (!want->second.accepts(k, typedWords[k])) ++wrong;
    }
    if (run.withProgram) {
      eventually(
          [&] {
            const std::string all = testing::readWholeFile(log);
            int n = 0;
            for (auto at = all.find("hint.offered", logged); at != std::string::npos;
                 at = all.find("hint.offered", at + 1))
              ++n;
            return n >= wrong;
          },
          3s);
    }
    const std::string all = testing::readWholeFile(log);
    const std::string said = all.substr(std::min(logged, all.size()));
    ++result.sentences;
    result.words += static_cast<int>(typedWords.size());
    result.wrongLayout += wrong;
    for (auto at = said.find("hint.offered"); at != std::string::npos; at = said.find("hint.offered", at + 1)) {
      ++result.offered;
    }
    const std::string written = terminal->written();
    const std::string line = written.size() > before ? written.substr(before) : std::string();
    const auto escapes = static_cast<int>(std::count(line.begin(), line.end(), '\x1b'));
    result.escapes += escapes;
    auto sent = run.keys[i];
    sent.push_back({65, false});  // the space
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const int errors = keyDistance(run.map->keysOf(text), sent);
    result.keyErrors += errors;
    result.keyErrorsInCase += caseOnly(*run.map, text, run.keys[i], errors);
    countLiveReasons(said, result.reasons);
    if (errors > 0 || escapes > 0) {
      std::fprintf(stderr, "  typed «%s» the program got «%s» (keys %d, escapes %d)\n", run.typed[i].c_str(),
                   line.c_str(), errors, escapes);
    }
    // Whatever went wrong, the next line starts after what the program got.
    lines = written;
  }
  robot.reset();
  terminal.reset();
  if (program) terminate(*program);
  return result;
}

std::string percent(int part, int whole) {
  if (whole == 0) return "-";
  char out[16];
  std::snprintf(out, sizeof out, "%.0f%%", 100.0 * part / whole);
  return out;
}

void printHeader() {
  std::printf("%-9s %-12s %-6s %-6s %15s %5s %9s %5s %5s %6s %4s %7s %5s %7s %9s\n", "wm", "app", "kbd", "im",
              "start wm/app/pg", "words", "corrected", "left", "wrong", "check", "keys", "active", "lost", "focus",
              "p50/p95");
}

void printReasons(const CellResult& r) {
  if (!r.error.empty()) std::printf("    stopped: %s\n", r.error.c_str());
  if (r.damaged > 0) std::printf("    damaged sentences: %d of %d\n", r.damaged, r.sentences);
  if (!r.reasons.empty()) {
    std::printf("    ");
    for (const auto& [reason, n] : r.reasons) std::printf(" %s %d;", reason.c_str(), n);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void printTerminalRow(const Cell& cell, const CellResult& r) {
  char start[32], offered[16], keys[24];
  std::snprintf(start, sizeof start, "%.1f/%.1f/%.1f", r.windowManagerStart, r.applicationStart, r.programStart);
  std::snprintf(offered, sizeof offered, "%d/%d", r.offered, r.wrongLayout);
  if (r.keyErrorsInCase > 0) std::snprintf(keys, sizeof keys, "%d (%d case)", r.keyErrors, r.keyErrorsInCase);
  else std::snprintf(keys, sizeof keys, "%d", r.keyErrors);
  std::printf("%-9s %-14s %-6s %15s %5d %9s %12s %5d\n", windowManagerName(cell.windowManager).c_str(),
              cell.applicationName().c_str(), cell.coreKeyboard ? "core" : "second", start, r.words, offered, keys,
              r.escapes);
  printReasons(r);
}

void printRow(const Cell& cell, const CellResult& r) {
  const std::string keyboard = cell.coreKeyboard ? "core" : "second";
  if (!r.error.empty() && r.sentences == 0) {
    std::printf("%-9s %-12s %-6s %-6s  did not run: %s\n", windowManagerName(cell.windowManager).c_str(),
                cell.applicationName().c_str(), keyboard.c_str(), inputMethodName(cell.inputMethod).c_str(),
                r.error.c_str());
    return;
  }
  if (cell.terminal) {
    printTerminalRow(cell, r);
    return;
  }
  char start[32], keys[24], active[16], focus[16], latency[24];
  if (r.keyErrorsInCase > 0) std::snprintf(keys, sizeof keys, "%d (%d case)", r.keyErrors, r.keyErrorsInCase);
  else std::snprintf(keys, sizeof keys, "%d", r.keyErrors);
  std::snprintf(start, sizeof start, "%.1f/%.1f/%.1f", r.windowManagerStart, r.applicationStart, r.programStart);
  std::snprintf(active, sizeof active, "%d/%d", r.activeKept, r.corrections);
  std::snprintf(focus, sizeof focus, "%d/%d", r.focusKept, r.corrections);
  std::snprintf(latency, sizeof latency, "%.0f/%.0f", percentile(r.latencies, 0.5), percentile(r.latencies, 0.95));
  std::printf("%-9s %-12s %-6s %-6s %15s %5d %9s %5d %5d %6s %12s %7s %5d %7s %9s\n",
              windowManagerName(cell.windowManager).c_str(), typingApplicationName(cell.application).c_str(),
              keyboard.c_str(), inputMethodName(cell.inputMethod).c_str(), start, r.words, percent(r.corrected, r.words).c_str(), r.leftAsTyped, r.wrong,
              percent(r.checkRight, r.words).c_str(), keys, active, r.sentencesLosingActive, focus, latency);
  printReasons(r);
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  const char* other = std::getenv("MORVELT_BENCH_PROGRAM");
  run.program = other != nullptr ? std::filesystem::path(other) : morveltExecutable();
  run.withProgram = option(argc, argv, "no-program", "MORVELT_MATRIX_NO_PROGRAM", "0") != "1";
  run.logs = option(argc, argv, "logs", "MORVELT_MATRIX_LOGS", "");
  run.newWindowEvery =
      std::atoi(option(argc, argv, "new-window-every", "MORVELT_MATRIX_NEW_WINDOW_EVERY", "0").c_str());
  const int perCell = std::atoi(option(argc, argv, "sentences", "MORVELT_MATRIX_SENTENCES", "4").c_str());
  const int loadedDesktops = std::atoi(option(argc, argv, "loaded", "MORVELT_MATRIX_LOADED", "0").c_str());
  const int hogCount = std::atoi(option(argc, argv, "hogs", "MORVELT_MATRIX_HOGS", "0").c_str());
  run.timing = option(argc, argv, "timing", "MORVELT_MATRIX_TIMING", "human");
  run.chordProbeGaps = option(argc, argv, "chord-probe", "MORVELT_MATRIX_CHORD_PROBE", "");
  run.typist = option(argc, argv, "typist", "MORVELT_MATRIX_TYPIST", "");
  if (run.timing != "human" && run.timing != "fast" && run.timing != "mixed") {
    std::fprintf(stderr, "no timing «%s» (human, fast, mixed)\n", run.timing.c_str());
    return 2;
  }

  std::vector<WindowManagerKind> windowManagers;
  for (const auto& name : split(option(argc, argv, "wm", "MORVELT_MATRIX_WM", "all"), ',')) {
    if (name == "all") {
      windowManagers = everyWindowManager();
      continue;
    }
    const auto kind = windowManagerNamed(name);
    if (!kind || *kind == WindowManagerKind::none) {
      std::fprintf(stderr, "no window manager «%s»\n", name.c_str());
      return 2;
    }
    windowManagers.push_back(*kind);
  }
  std::vector<TypingApplication> applications;
  std::vector<TerminalApplication> terminals;
  for (const auto& name : split(option(argc, argv, "app", "MORVELT_MATRIX_APP", "all"), ',')) {
    if (name == "all") {
      applications = everyTypingApplication();
      terminals = everyTerminalApplication();
      continue;
    }
    if (const auto terminal = terminalApplicationNamed(name)) {
      terminals.push_back(*terminal);
      continue;
    }
    const auto application = typingApplicationNamed(name);
    if (!application) {
      std::fprintf(stderr, "no application «%s»\n", name.c_str());
      return 2;
    }
    applications.push_back(*application);
  }
  std::vector<bool> keyboards;
  for (const auto& name : split(option(argc, argv, "keyboard", "MORVELT_MATRIX_KEYBOARD", "second,core"), ',')) {
    if (name != "second" && name != "core") {
      std::fprintf(stderr, "no keyboard «%s» (second, core)\n", name.c_str());
      return 2;
    }
    keyboards.push_back(name == "core");
  }
  std::vector<InputMethodKind> inputMethods;
  for (const auto& name : split(option(argc, argv, "im", "MORVELT_MATRIX_IM", "none"), ',')) {
    const auto kind = inputMethodNamed(name);
    if (!kind) {
      std::fprintf(stderr, "no input method «%s» (none, ibus, fcitx5)\n", name.c_str());
      return 2;
    }
    inputMethods.push_back(*kind);
  }

  // Ukrainian and Russian in turn: the sentences typed on the wrong layout.
  const char* sentenceFile = std::getenv("MORVELT_BENCH_SENTENCES");
  const auto all = loadSentences(sentenceFile != nullptr ? std::filesystem::path(sentenceFile)
                                                         : std::filesystem::path(MORVELT_SOURCE_DIR) / "tests" /
                                                               "fixtures" / "typing" / "heldout-sentences.tsv");
  std::vector<Sentence> uk, ru;
  for (const auto& s : all) {
    if (s.language == "uk") uk.push_back(s);
    if (s.language == "ru") ru.push_back(s);
  }
  for (std::size_t i = 0; static_cast<int>(run.sentences.size()) < perCell && i < std::max(uk.size(), ru.size()); ++i) {
    if (i < uk.size()) run.sentences.push_back(uk[i]);
    if (static_cast<int>(run.sentences.size()) < perCell && i < ru.size()) run.sentences.push_back(ru[i]);
  }
  const auto map = KeyboardMap::threeLanguage();
  if (!map) {
    std::fprintf(stderr, "no XKB keymap\n");
    return 1;
  }
  run.map = map.get();
  for (const auto& s : run.sentences) {
    run.keys.push_back(map->keysFor(s).value_or(std::vector<TypingRobot::Press>{}));
    run.typed.push_back(map->typedText(run.keys.back()));
  }
  {
    // `--check` reads the keyboard's layouts from a display.
    auto home = TestDesktop::start(TestDesktopOptions::threeLanguageKeyboard());
    if (!home) {
      std::fprintf(stderr, "%s\n", home.error().c_str());
      return 1;
    }
    auto env = home.value()->environment();
    env.emplace_back("LANGUAGE", std::string("en"));
    run.expected = prefixExpectations(run.typed, env);
  }

  std::unique_ptr<LoadedDesktop> loaded;
  if (loadedDesktops > 0 || hogCount > 0) {
    LoadedDesktopOptions load;
    load.desktops = loadedDesktops;
    load.busyLoops = hogCount;
    auto made = LoadedDesktop::start(load);
    if (!made) {
      std::fprintf(stderr, "the loaded desktop did not start: %s\n", made.error().c_str());
      return 1;
    }
    loaded = std::move(made.value());
  }

  std::printf("typing matrix: %s, %zu sentences a cell (%s), %s timing%s%s\n", run.program.string().c_str(),
              run.sentences.size(), "Ukrainian and Russian on the English layout", run.timing.c_str(),
              run.withProgram ? "" : ", the robot alone (no program)",
              loaded ? (", beside " + loaded->describe()).c_str() : "");
  const auto began = Clock::now();
  if (!applications.empty()) printHeader();
  for (const auto wm : windowManagers) {
    for (const auto application : applications) {
      for (const bool core : keyboards) {
        for (const auto im : inputMethods) {
          const Cell cell{wm, application, core, std::nullopt, im};
          std::fprintf(stderr, "== %s\n", cell.name().c_str());
          const auto result = runCell(cell, run);
          printRow(cell, result);
        }
      }
    }
  }
  if (!terminals.empty()) {
    std::printf("%-9s %-14s %-6s %15s %5s %9s %12s %5s\n", "wm", "terminal", "kbd", "start wm/app/pg", "words",
                "offered", "keys", "esc");
  }
  for (const auto wm : windowManagers) {
    for (const auto terminal : terminals) {
      for (const bool core : keyboards) {
        const Cell cell{wm, TypingApplication::testWindow, core, terminal};
        if (!terminalInstalled(terminal)) {
          std::printf("%-9s %-14s %-6s  not installed\n", windowManagerName(wm).c_str(), cell.applicationName().c_str(),
                      core ? "core" : "second");
          continue;
        }
        std::fprintf(stderr, "== %s\n", cell.name().c_str());
        printRow(cell, runTerminalCell(cell, run));
      }
    }
  }
  std::printf("%.0f s\n", std::chrono::duration<double>(Clock::now() - began).count());
  return 0;
}

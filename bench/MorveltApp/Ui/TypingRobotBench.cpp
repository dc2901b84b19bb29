// Live correction under a person's typing, measured through the whole program: the typing
// robot (tests/support/TypingRobot.h: a keyboard of its own, keys held 40 to 160 ms, presses
// 30 to 250 ms apart with rollover, Shift held across capitals; every fifth sentence in fast
// bursts, every seventh with the space held 150 to 220 ms) types the held-out sentences of
// tests/fixtures/typing/heldout-sentences.tsv (Ukrainian, Russian, English in turn, then the
// language switches) on the English layout into the Qt test window. Reported: the sentences
// that came out exactly as `--check` makes the keys typed up to each word (goal 100 %), the keys lost,
// doubled, re-cased or out of order (goal 0), and from a corrected word's space going down to
// the field showing it corrected, p50 and p95 (goal p95 under 60 ms).
//
// MORVELT_BENCH_PROGRAM names another `morvelt` to measure (an older build, for comparison);
// MORVELT_BENCH_SENTENCES another sentence file of the same form (a few sentences to look into).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingTrial.h"

using namespace morvelt;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void TypingRobotSentences(benchmark::State& state) {
  const char* other = std::getenv("MORVELT_BENCH_PROGRAM");
  const std::filesystem::path program = other != nullptr ? std::filesystem::path(other) : testing::morveltExecutable();
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  options.accessibility = true;
  options.keyringPassword = "bench";
  options.exportEnvironment = true;
  auto started = testing::TestDesktop::start(options);
  if (!started) return state.SkipWithError(started.error().c_str());
  auto desktop = std::move(started.value());
  auto opened = testing::TestWindowProcess::start(desktop->environment(), {"plain"});
  if (!opened) return state.SkipWithError(opened.error().c_str());
  auto window = std::move(opened.value());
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
  auto launched = desktop->launch({program.string()}, env);
  if (!launched) return state.SkipWithError(launched.error().c_str());
  if (!testing::eventually([&] { return fileText(log).find("tap.started") != std::string::npos; }, 30s)) {
    return state.SkipWithError("the program did not start its live tap");
  }
  window->waitForFocus("plain", 2s);
  auto robot = testing::TypingRobot::start(desktop->display());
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
  for (const auto& s : all) byLanguage[s.language].push_back(s);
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
  testing::EnvironmentChanges checkEnv = desktop->environment();
  const auto expected = testing::prefixExpectations(typed, checkEnv);

  for (auto _ : state) {
    std::mt19937 random(27);
    int exact = 0, keyErrors = 0, typedSentences = 0;
    std::vector<double> latencies;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto want = expected.find(typed[i]);
      if (keys[i].empty() || want == expected.end()) continue;
      testing::TypingRobot::Timing timing = testing::TypingRobot::Timing::human();
      if (i % 5 == 4) timing = testing::TypingRobot::Timing::fast();
      if (i % 7 == 6) timing.holdMin = 150, timing.holdMax = 220;
      const std::size_t logged = fileText(log).size();
      const auto result = testing::typeSentence(*robot.value(), *window, "plain", *map, keys[i], want->second, timing,
                                                random, 3s);
      ++typedSentences;
      if (result.exact) {
        ++exact;
      } else {
        std::fprintf(stderr, "[%s] typed «%s» want «%s» got «%s»\n", order[i].language.c_str(), typed[i].c_str(),
                     want->second.c_str(), result.field.c_str());
        // What the program said of the sentence's words, to tell its causes apart.
        std::istringstream said(fileText(log).substr(logged));
        for (std::string line; std::getline(said, line);) {
          if (line.find("live.") != std::string::npos) std::fprintf(stderr, "    %s\n", line.c_str());
        }
      }
      keyErrors += result.keyErrors;
      latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
      // The figures so far, for a run watched as it goes.
      if (typedSentences % 25 == 0) {
        std::fprintf(stderr,
                     "after %d sentences: exact %.1f %%, keys lost or reordered %d, latency p50/p95 %.1f/%.1f ms\n",
                     typedSentences, 100.0 * exact / typedSentences, keyErrors, percentile(latencies, 0.50),
                     percentile(latencies, 0.95));
      }
    }
    state.counters["sentences"] = typedSentences;
    state.counters["exact_pct"] = typedSentences > 0 ? 100.0 * exact / typedSentences : 0;
    state.counters["keys_lost_or_reordered"] = keyErrors;
    state.counters["corrected_words"] = static_cast<double>(latencies.size());
    state.counters["latency_p50_ms"] = percentile(latencies, 0.50);
    state.counters["latency_p95_ms"] = percentile(latencies, 0.95);
  }
  testing::terminate(*launched);
}

}  // namespace

BENCHMARK(TypingRobotSentences)->Iterations(1)->Unit(benchmark::kSecond);

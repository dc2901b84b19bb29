// "--simulate" over 1,000 dictionary words (English, Ukrainian, Russian), the model file read
// and decoded and the layouts resolved on every run: in process, and as the whole program.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "LayoutXkb/LinuxLayoutSource.h"
#include "MorveltApp/Console/EngineConsole.h"
#include "MorveltApp/Console/SimulateMode.h"
#include "Platform/Base/Unicode.h"
#include "support/Process.h"

namespace {

using namespace morvelt;

const std::string kSource = MORVELT_SOURCE_DIR;
const std::string kKeyboardFile = kSource + "/tests/fixtures/keyboard/default-keyboard";
const std::string kModelFile = kSource + "/resources/Models/morvelt-models.mvtm";

// Lengths count graphemes, not bytes, so the six-byte "кіт" passes as three letters. Because each
// grapheme must be a letter equal to its own lowercase form, names, abbreviations and words with a
// hyphen or digit drop out.
bool plainLowercaseWord(std::string_view word) {
  const auto characters = unicode::graphemes(word);
  if (characters.size() < 3 || characters.size() > 10) return false;
  for (auto c : characters) {
    if (!unicode::isLetter(c) || unicode::lowercased(c) != c) return false;
  }
  return true;
}

// Every n-th plain word of a Hunspell dictionary, `count` of them.
std::vector<std::string> dictionaryWords(const std::string& file, std::size_t count) {
  std::ifstream in(file);
  std::vector<std::string> all;
  std::string line;
  std::getline(in, line);  // the entry count
  while (std::getline(in, line)) {
    // Affix flags follow a slash, so "abandon/LSDRG" gives "abandon"; a line with no separator is
    // taken whole, since the search then returns npos.
    std::string word = line.substr(0, line.find_first_of("/\t "));
    if (plainLowercaseWord(word)) all.push_back(std::move(word));
  }
  std::vector<std::string> picked;
  // A dictionary that cannot be opened also ends here, and its share of the words is simply
  // absent.
  if (all.empty()) return picked;
  // The step spreads the picks over the whole alphabet: 50,000 words and a count of 334 give a
  // step of 149. The floor of 1 matters when there are fewer words than asked for, as a step of 0
  // would pick the first word again and again.
  const std::size_t step = std::max<std::size_t>(1, all.size() / count);
  for (std::size_t i = 0; i < all.size() && picked.size() < count; i += step) picked.push_back(all[i]);
  return picked;
}

const std::vector<std::string>& thousandWords() {
  // Built on the first call and kept, so both benchmarks use the same words and read the
  // dictionaries outside their timed loops.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const auto& [file, n] : {std::pair{"/usr/share/hunspell/en_US.dic", 334},
                                  {"/usr/share/hunspell/uk_UA.dic", 333},
                                  {"/usr/share/hunspell/ru_RU.dic", 333}}) {
      auto part = dictionaryWords(file, static_cast<std::size_t>(n));
      w.insert(w.end(), part.begin(), part.end());
    }
    return w;
  }();
  return words;
}

class NullOutput final : public console::ConsoleOutput {
 public:
  void line(std::string_view text) override {
    // Keeps the last line with this ending for the benchmark's label and drops the rest, so no
    // terminal writing enters the time.
    if (text.size() > 2 && text.ends_with(" відновлено")) summary = std::string(text);
  }
  std::string summary;
};

void BM_SimulateThousandWordsInProcess(benchmark::State& state) {
  const auto& words = thousandWords();
  console::EngineConsoleEnvironment environment;
  environment.models = [] { return console::EngineConsole::loadModels(kModelFile); };
  xkb::LinuxLayoutSource::Options options;
  options.display = "";
  options.keyboardConfiguration = kKeyboardFile;
  NullOutput out;
  for (auto _ : state) {
    // A new source in each iteration keeps layouts resolved by the previous run from being reused.
    environment.layouts = std::make_shared<xkb::LinuxLayoutSource>(options);
    benchmark::DoNotOptimize(console::runSimulate(words, out, environment));
  }
  state.SetLabel(out.summary);
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_SimulateThousandWordsInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimulateThousandWordsProgram(benchmark::State& state) {
  std::vector<std::string> args{"--simulate"};
  args.insert(args.end(), thousandWords().begin(), thousandWords().end());
  // The child gets the same keyboard file as the in-process run, and the resources folder that
  // holds the same model file.
  const testing::EnvironmentChanges env{{"DISPLAY", std::nullopt},
                                        {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile},
                                        {"MORVELT_DATA_DIR", kSource + "/resources"}};
  for (auto _ : state) {
    const auto run = testing::runProgram(testing::morveltExecutable(), args, env);
    if (run.output.empty()) state.SkipWithError("the program printed nothing");
  }
}
// The work happens in a child process, so wall time is the measure; this process's CPU time would
// leave it out.
BENCHMARK(BM_SimulateThousandWordsProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

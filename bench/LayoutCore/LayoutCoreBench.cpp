// Costs on the live path of the correction engine: the evidence and decision for one word,
// feeding a key, decoding the language-model file, and looking a word up among learned
// exceptions. Percentiles are per-iteration wall times.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/StreamCorrector.h"
#include "LayoutCore/Transposer.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt;
using namespace morvelt::layout;

namespace {

// MORVELT_SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at
// compile time.
const std::filesystem::path kShippedModels = MORVELT_SOURCE_DIR "/resources/Models/morvelt-models.mvtm";

// Pass only ids that decode, since the result is dereferenced at once.
LayoutTable table(const char* id) { return *xkb::decodeInputSource(id); }

// Random words over a language's letters, weighted toward the first letters of the list, so
// that the trigram tables reach the size of a trained model.
std::string syntheticText(std::u32string_view letters, std::uint32_t seed, int words) {
  // The seed fixes the sequence, so runs with the same standard library train on the same text and
  // stay comparable.
  std::mt19937 random(seed);
  // Index 0 comes up with probability 0.09, index 1 with about 0.082, and so on down, which is why
  // the letter lists begin with the letters meant to be frequent.
  std::geometric_distribution<int> letter(0.09);
  std::uniform_int_distribution<int> length(2, 10);
  std::string out;
  for (int w = 0; w < words; ++w) {
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      // The distribution has no upper limit, so the remainder brings a large draw back into the
      // list: with 26 letters, a draw of 30 picks index 4. The list must not be empty.
      unicode::appendUtf8(out, letters[static_cast<std::size_t>(letter(random)) % letters.size()]);
    }
    // A space follows the last word too, so even a one-word text ends in a space.
    out.push_back(' ');
  }
  return out;
}

// The shipped file's bytes, or (until it ships) a file of synthetic models of a trained size.
const std::vector<std::uint8_t>& modelFileBytes() {
  // The lambda runs once, on the first call. Later callers get the same bytes, so reading or
  // training is not repeated.
  static const std::vector<std::uint8_t> bytes = [] {
    if (std::filesystem::exists(kShippedModels)) {
      std::ifstream in(kShippedModels, std::ios::binary);
      // istreambuf_iterator takes the raw characters without skipping white space, which a binary
      // file needs.
      return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // These real words go in front of the random text so that the models also see true letter
    // sequences. They include the intended readings of some benchmark inputs: "ghbdsn" gives
    // привіт and "ghbdtn" gives привет.
    const std::string ukWords = "привіт жовтий тиждень вечір добрий день дякую будь ласка ";
    const std::string ruWords = "привет желтый неделя вечер добрый день спасибо пожалуйста ";
    const std::string enWords = "hello yellow week evening good day thank you please people ";
    NGramModelSet set;
    // Each language has its own seed (1, 2, 3) and its own letters, and the map key must match the
    // tag passed to train.
    set.models.emplace(
        LanguageTag::uk,
        NGramModel::train(ukWords + syntheticText(U"оаніиетвлрксудмпзяьгбчйхжшюцщєїфґʼ", 1, 200'000), LanguageTag::uk));
    set.models.emplace(
        LanguageTag::ru,
        NGramModel::train(ruWords + syntheticText(U"оеаинтслвркдмупяьыгзбчйхжшюцщэфъё", 2, 200'000), LanguageTag::ru));
    set.models.emplace(
        LanguageTag::en,
        NGramModel::train(enWords + syntheticText(U"etaoinshrdlcumwfgypbvkjxqz", 3, 200'000), LanguageTag::en));
    return set.encoded().value();
  }();
  return bytes;
}

const std::map<LanguageTag, NGramModel>& models() {
  // The map is copied out of the temporary decoded set into a static, so the reference returned
  // stays valid for the rest of the program.
  static const std::map<LanguageTag, NGramModel> decoded = NGramModelSet::decode(modelFileBytes())->models;
  return decoded;
}

struct Layouts {
  LayoutTable us = table("com.apple.keylayout.US");
  LayoutTable ukrainian = table("com.apple.keylayout.Ukrainian-PC");
  LayoutTable russian = table("com.apple.keylayout.RussianWin");
  LayoutTable ukrainianLegacy = table("com.apple.keylayout.Ukrainian");
  // Members are initialized in the order they are declared, so this list must stay below the four
  // tables it copies.
  std::vector<LayoutTable> four{us, ukrainian, russian, ukrainianLegacy};
};
const Layouts& layouts() {
  static const Layouts l;
  return l;
}

// Sorts the caller's samples in place, and the maximum is read as the last element only after
// that. With no samples it adds no counters.
void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    // With 1,000 samples, 0.50 reads index 500 and 0.99 reads index 990. The cap keeps a q of 1.0
    // on the last element instead of one past it.
    return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

// Evidence and decision for 6 to 10 character words typed on the US layout, over four layouts.
void EvidenceAndDecision(benchmark::State& state) {
  const Layouts& l = layouts();
  const LayoutDetector detector(models(), AggressivenessLevel::balanced());
  // Worked out once before the loop and passed by address, so building the set is not part of the
  // time per word.
  const CharacterSet wordCharacters = LayoutDetector::wordCharacters(l.four);
  std::vector<std::vector<KeyStroke>> words;
  // Punctuation here stands for letters on the Cyrillic layouts: in ";jdnbq" the semicolon key is
  // ж, giving жовтий. "yellow", "people" and "evening" are words already right as typed.
  for (const char* w : {"ghbdsn", ";jdnbq", "ghbdtn", "yellow", "people", "nb;ltym", "lzreq,elm", "evening",
                        "cgfcb,jxrb", "rjvgm.nth"}) {
    words.push_back(*Transposer::keySequence(w, l.us));
  }
  std::vector<double> micros;
  // Leaves room for 1,048,576 samples so the vector seldom has to grow in the loop. Growth would
  // not show in the percentiles, because the elapsed time is computed before push_back stores it,
  // but it would count in the benchmark's own time.
  micros.reserve(1 << 20);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& keys = words[i++ % words.size()];
    const auto start = std::chrono::steady_clock::now();
    auto evidence = detector.evidence(keys, l.us, l.four, &wordCharacters, true);
    std::optional<Reading> decision;
    // evidence can come back empty, and then there is nothing to decide and decision stays empty.
    if (evidence) decision = detector.decision(*evidence, 0.0);
    benchmark::DoNotOptimize(decision);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}
BENCHMARK(EvidenceAndDecision)->Unit(benchmark::kMicrosecond);

// One key that closes no word (the word is dropped every 8 keys to stay short).
void FeedKeyWithoutCommit(benchmark::State& state) {
  const Layouts& l = layouts();
  StreamCorrector corrector(LayoutDetector(models(), AggressivenessLevel::balanced()), l.four,
                            AggressivenessLevel::balanced(), std::make_shared<ExceptionIndex>());
  // Eight letter keys and no space, so no key in the sequence ends the word.
  const auto keys = *Transposer::keySequence("ghbdsnjk", l.us);
  const StreamContext context{"org.example.editor", false, false, std::nullopt};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(corrector.typed(keys[i % keys.size()], l.us, context));
    // The counter is raised before the test, so after the eighth key i is 8, the word is dropped
    // and the next key is again the first. The cost of dropping is spread over those eight keys.
    if (++i % keys.size() == 0) corrector.invalidate(Invalidation::caretMoved);
  }
}
BENCHMARK(FeedKeyWithoutCommit)->Unit(benchmark::kNanosecond);

// A whole word and its space, ending in a correction.
void TypeWordAndCommit(benchmark::State& state) {
  const Layouts& l = layouts();
  StreamCorrector corrector(LayoutDetector(models(), AggressivenessLevel::balanced()), l.four,
                            AggressivenessLevel::balanced(), std::make_shared<ExceptionIndex>());
  auto keys = *Transposer::keySequence("ghbdsn", l.us);
  // The space that ends the word, making seven keys per iteration. Without it the word would not
  // be committed.
  keys.push_back({49, 0});
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<Correction> last;
    // Each key overwrites last, so what remains is the answer to the closing space. One sample
    // covers all seven keys, and the same corrector carries on into the next iteration.
    for (const KeyStroke& k : keys) last = corrector.typed(k, l.us, {});
    benchmark::DoNotOptimize(last);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}
BENCHMARK(TypeWordAndCommit)->Unit(benchmark::kMicrosecond);

// Bytes the allocator hands out at the moment (heap and mapped blocks).
double allocatedMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks that malloc maps directly are not part of uordblks, so hblkhd is added to it. The
  // result is in units of 1,000,000 bytes.
  return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

// Decoding the model file; the memory the decoded set holds is reported in MB.
void DecodeModelFile(benchmark::State& state) {
  // Fetched before the first memory reading, so that the file's bytes, and any training needed to
  // make them, stay out of held_MB.
  const auto& bytes = modelFileBytes();
  const double before = allocatedMegabytes();
  // This set stays alive past the second reading, so the difference is what a decoded set keeps.
  // The loop decodes into temporaries and does not affect it.
  auto first = NGramModelSet::decode(bytes);
  const double after = allocatedMegabytes();
  benchmark::DoNotOptimize(first);
  std::size_t trigrams = 0;
  for (const auto& [tag, model] : first->models) trigrams += model.trigrams().size();
  for (auto _ : state) benchmark::DoNotOptimize(NGramModelSet::decode(bytes));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["trigrams"] = static_cast<double>(trigrams);
  state.counters["held_MB"] = after - before;
  // Tells which data the other counters describe: 1 for the shipped file, 0 for the synthetic
  // models.
  state.counters["shipped"] = std::filesystem::exists(kShippedModels) ? 1 : 0;
}
BENCHMARK(DecodeModelFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// Hard-skip and penalty look-ups among 1,000 rows (a word that matches none: a full scan).
void ExceptionLookup(benchmark::State& state) {
  const Layouts& l = layouts();
  ExceptionIndex index;
  std::vector<ExceptionRow> rows;
  std::mt19937 random(7);
  for (int i = 0; i < 1000; ++i) {
    // The loop index is the seed, so each row gets its own random sequence and the same rows come
    // back on the next run.
    const std::string word = syntheticText(U"abcdefghijklmnopqrstuvwxyz", static_cast<std::uint32_t>(i), 1);
    const auto key = ExceptionKey::fromText(word, l.us);
    // A word with no key is left out, so the rows counter reports what was really loaded, which
    // can be below 1,000.
    if (!key) continue;
    // Every third row is a hard skip and the others are biases, while odd rows have an empty app
    // and even rows name one. Row 0 is a hard skip for org.example.app, row 1 a bias with no app,
    // row 3 a hard skip with no app.
    rows.push_back(i % 3 == 0 ? ExceptionRow::hardSkip(*key, i % 2 ? "" : "org.example.app", word, 0)
                              : ExceptionRow::makeBias(*key, i % 2 ? "" : "org.example.app", 0.2, 1, 0));
  }
  index.reload(rows);
  const auto key = *ExceptionKey::fromText("ghbdsn", l.us);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Both look-ups fall inside one sample, so the percentiles are for the pair.
    benchmark::DoNotOptimize(index.isHardSkipped(key, "org.example.app"));
    benchmark::DoNotOptimize(index.bias(key, "org.example.app"));
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  reportPercentiles(state, micros);
}
BENCHMARK(ExceptionLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

// Costs of the hot-key corrections: correcting the last word before the caret (at most 64
// characters) and forcing the conversion of the line up to the caret (at most 500).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrector.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt;
using namespace morvelt::layout;

namespace {

// The result is dereferenced at once, so the id must be one that decodes.
LayoutTable table(const char* id) { return *xkb::decodeInputSource(id); }

// Made on the first call and kept. The benchmarks call it before their loops, so loading the
// models is not timed. If loading throws, the static stays unset and the next call tries again.
const SelectionCorrector& corrector() {
  static const SelectionCorrector made = [] {
    auto set = NGramModelSet::load(MORVELT_SOURCE_DIR "/resources/Models/morvelt-models.mvtm");
    if (!set) throw std::runtime_error(set.error().describe());
    const LayoutDetector detector(set->models, CorrectionPolicy::production.margin, GuardList{2, {}});
    return SelectionCorrector(detector,
                              {table("com.apple.keylayout.US"), table("com.apple.keylayout.Ukrainian-PC"),
                               table("com.apple.keylayout.RussianWin")},
                              CorrectionPolicy::production.contextMargin, nullptr, LexiconVeto::off, nullptr);
  }();
  return made;
}

// Keeps one decoded table, because the loops call this on each iteration and should not decode a
// layout each time.
const LayoutTable& us() {
  static const LayoutTable t = table("com.apple.keylayout.US");
  return t;
}

// The first `characters` characters of the text repeated.
std::string cut(std::string_view text, std::size_t characters) {
  // Whole copies are added until there are enough, then the end is cut at a character boundary,
  // not at a byte count. For 64, the 12-character word is repeated six times to 72 and cut back.
  // An empty text would never reach the count.
  std::string out;
  while (unicode::graphemeCount(out) < characters) out += text;
  return out.substr(0, unicode::graphemePrefixBytes(out, characters));
}

// "Дорога мамо, я приїду до дачі протягом тижня" and more, typed on the US layout.
constexpr std::string_view kLine =
    "Ljhjuf vfvj, z ghb]le lj lfxs ghjnzujv nb;yz/ Vb gj[jlbvj ljljve gspyj ddtxths ,j vscnj dtkbrt/ ";

}  // namespace

static void BM_CorrectLastWord64(benchmark::State& state) {
  // The repeated text has no space, so all 64 characters form one unbroken run. The semicolon is
  // the ж key on the Cyrillic layouts.
  const std::string word = cut("ghbdsn;jdnbq", 64);
  const SelectionCorrector& c = corrector();
  for (auto _ : state) benchmark::DoNotOptimize(c.correct(word, us(), "com.example.editor"));
}
BENCHMARK(BM_CorrectLastWord64)->Unit(benchmark::kMicrosecond);

// The ordinary case to hold against the 64-character one: six keys that read привіт on the
// Ukrainian layout.
static void BM_CorrectUsualWord(benchmark::State& state) {
  const SelectionCorrector& c = corrector();
  for (auto _ : state) benchmark::DoNotOptimize(c.correct("ghbdsn", us(), "com.example.editor"));
}
BENCHMARK(BM_CorrectUsualWord)->Unit(benchmark::kMicrosecond);

static void BM_ForceLine500(benchmark::State& state) {
  // kLine has 96 characters, so six copies make 576 and are cut to 500.
  const std::string line = cut(kLine, 500);
  const SelectionCorrector& c = corrector();
  for (auto _ : state) benchmark::DoNotOptimize(c.force(line, us(), "com.example.editor"));
}
BENCHMARK(BM_ForceLine500)->Unit(benchmark::kMillisecond);

// Takes the same 500 characters as BM_ForceLine500 but calls correct instead of force, so the two
// times can be compared directly.
static void BM_CorrectLine500(benchmark::State& state) {
  const std::string line = cut(kLine, 500);
  const SelectionCorrector& c = corrector();
  for (auto _ : state) benchmark::DoNotOptimize(c.correct(line, us(), "com.example.editor"));
}
BENCHMARK(BM_CorrectLine500)->Unit(benchmark::kMillisecond);

#include <benchmark/benchmark.h>

#include <string>

#include "TextTransform/BuiltinRecipe.h"
#include "TextTransform/SnippetTemplate.h"
#include "TextTransform/TextTransform.h"

namespace {

using namespace morvelt::transform;

constexpr std::size_t k256KiB = 256 * 1024;

std::string repeatTo(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

// Mixed English and Ukrainian prose with indentation, blank lines, tabs and hyphenated breaks.
const std::string& prose() {
  static const std::string text = repeatTo(
      "    The quick brown fox jumps over the lazy dog, and the experi-\n"
      "    ment goes on; Швидка руда лисиця\tстрибає через ледачого пса.\r\n"
      "\n"
      "      Second paragraph: 1700000000, alpha, beta;   gamma\u00A0delta.\n",
      k256KiB);
  return text;
}

// The text each recipe is meant for, about 256 KiB.
std::string inputFor(BuiltinRecipe recipe) {
  switch (recipe) {
    case BuiltinRecipe::base64Decode: return *apply(BuiltinRecipe::base64Encode, prose().substr(0, k256KiB / 4 * 3));
    case BuiltinRecipe::urlDecode: return *apply(BuiltinRecipe::urlEncode, prose().substr(0, k256KiB / 3));
    case BuiltinRecipe::jsonPretty:
      return "[" +
             repeatTo(
                 R"({"id": 12345, "name": "Ім'я / name", "tags": ["a", "b"], "nested": {"x": 1.5e3, "ok": true}},)",
                 k256KiB - 16) +
             "null]";
    case BuiltinRecipe::unixTime: return "1700000000123";
    case BuiltinRecipe::sqlFormat:
      return repeatTo(
          "select a.id, b.name from accounts a left join branches b on a.branch_id = b.id where a.x in (select id from vip) "
          "order by a.id;\n",
          k256KiB);
    default: return prose();
  }
}

void BM_Recipe256KiB(benchmark::State& state) {
  const auto recipe = static_cast<BuiltinRecipe>(state.range(0));
  const std::string text = inputFor(recipe);
  state.SetLabel(std::string(rawValue(recipe)));
  for (auto _ : state) {
    auto out = apply(recipe, text);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Recipe256KiB)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

// The slowest path of JSON extraction: prose full of brackets that never close, so each of
// the 64 candidates scans to the end of the text.
void BM_JsonPrettyWorstCase256KiB(benchmark::State& state) {
  const std::string text = repeatTo("see [note {and \"more\" here ", k256KiB);
  for (auto _ : state) {
    auto out = apply(BuiltinRecipe::jsonPretty, text);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_JsonPrettyWorstCase256KiB)->Unit(benchmark::kMillisecond);

// A whole chain at the input limit: a replacement, a join and a split, with the final
// canonical comparison.
void BM_Chain256KiB(benchmark::State& state) {
  const std::string text = prose().substr(0, TextTransform::inputLimit);
  const TransformChain chain{morvelt::Uuid{},
                             "bench",
                             {TransformStep::replace("(\\w+)@(\\w+)", "$2 at $1", true), TransformStep::join("\\n"),
                              TransformStep::split(";")}};
  for (auto _ : state) {
    auto out = TextTransform::apply(chain, text);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Chain256KiB)->Unit(benchmark::kMillisecond);

// How long a caller waits for a catastrophic pattern on a large text (the step deadline).
void BM_CatastrophicPatternDeadline(benchmark::State& state) {
  const std::string text = std::string(200'000, 'a') + "!";
  const TransformChain chain{morvelt::Uuid{}, "bench", {TransformStep::replace("(a+)+$", "x", false)}};
  for (auto _ : state) {
    auto out = TextTransform::apply(chain, text);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CatastrophicPatternDeadline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SnippetParse64KiB(benchmark::State& state) {
  const std::string piece = state.range(0) == 0 ? "Dear {Name}, thanks for {{braces} and {the order}. {cursor}\n"
                                                : "Шановний {Ім'я}, дякуємо за {{дужки} і {замовлення}. {курсор}\n";
  const std::string body = repeatTo(piece, SnippetTemplate::maximumBodyBytes);
  state.SetLabel(state.range(0) == 0 ? "English" : "Ukrainian");
  for (auto _ : state) {
    auto parts = SnippetTemplate::parse(body);
    benchmark::DoNotOptimize(parts);
  }
}
BENCHMARK(BM_SnippetParse64KiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

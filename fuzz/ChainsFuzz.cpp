// A stored chain run on a text (the steps' JSON, a "--" line, the text): at most eight steps,
// so that the replace steps' deadlines stay within the fuzzer's time-out.

#include "FuzzInput.h"
#include "TextTransform/TextTransform.h"

using namespace morvelt;
using namespace morvelt::transform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto halves = fuzz::parts(fuzz::text(data, size), 2);
  auto steps = decodeSteps(halves[0]);
  if (!steps) return 0;
  if (steps->size() > 8) steps->resize(8);
  const auto result = TextTransform::apply(TransformChain{Uuid{}, "fuzz", std::move(*steps)}, halves[1]);
  if (result.ok()) fuzz::require(result->size() <= TextTransform::resultLimit, "a chain keeps its result limit");
  return 0;
}

// The stored form of transform steps and chains, read from any text. What reads writes back to
// a text that reads as the same steps.

#include "FuzzInput.h"
#include "TextTransform/TransformStep.h"

using namespace morvelt;
using namespace morvelt::transform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  if (const auto steps = decodeSteps(text)) {
    for (const auto& step : *steps) (void)step.hasValidPattern();
    const auto again = decodeSteps(encodeSteps(*steps));
    fuzz::require(again.ok() && *again == *steps, "encoded steps read back as themselves");
  }
  if (const auto chain = decodeChain(text)) {
    const auto again = decodeChain(encodeChain(*chain));
    fuzz::require(again.ok() && *again == *chain, "an encoded chain reads back as itself");
  }
  return 0;
}

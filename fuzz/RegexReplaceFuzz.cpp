// A replace step from any pattern and template on any text (pattern, "--", template, "--",
// text), through the runner with its deadline, both case modes.

#include "FuzzInput.h"
#include "TextTransform/TextTransform.h"

using namespace morvelt;
using namespace morvelt::transform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::parts(fuzz::text(data, size), 3);
  for (const bool caseInsensitive : {false, true}) {
    const TransformStep step = TransformStep::replace(std::string(parts[0]), std::string(parts[1]), caseInsensitive);
    (void)step.hasValidPattern();
    const auto result = TextTransform::apply(TransformChain{Uuid{}, "fuzz", {step}}, parts[2]);
    if (result.ok()) fuzz::require(result->size() <= TextTransform::resultLimit, "a replacement keeps the limit");
  }
  return 0;
}

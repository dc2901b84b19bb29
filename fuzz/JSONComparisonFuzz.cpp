// The JSON comparison of two documents (the older, a "--" line, the newer): within its
// budget, with paths and values that name what changed.

#include "FuzzInput.h"
#include "TextTransform/TextDiff.h"

using namespace morvelt;
using transform::TextDiff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto documents = fuzz::parts(fuzz::text(data, size), 2);
  const auto comparison = TextDiff::jsonComparison(documents[0], documents[1]);
  if (!comparison) return 0;
  fuzz::require(comparison->bytes <= TextDiff::jsonBudget, "the comparison keeps its budget");
  if (documents[0] == documents[1]) {
    fuzz::require(comparison->changes.empty() && comparison->complete, "a document equals itself");
  }
  for (const auto& change : comparison->changes) fuzz::require(!change.path().empty(), "every change has a path");
  return 0;
}

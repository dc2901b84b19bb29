// The language-model file: decoding any bytes, and scoring with what decodes. A set that decodes
// encodes back to a file that decodes to the same set.

#include "FuzzInput.h"
#include "LayoutCore/NGramModelSet.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = layout::NGramModelSet::decode(std::span<const std::uint8_t>(data, size));
  if (!decoded) {
    (void)decoded.error().describe();
    return 0;
  }
  for (const auto& [language, model] : decoded->models) {
    for (const char* word : {"hello", "привіт", "привет", "a", "", "ghbdsn"}) (void)model.score(word);
    (void)model.floor();
    (void)model.shape();
  }
  const auto encoded = decoded->encoded();
  if (!encoded) return 0;
  const auto again = layout::NGramModelSet::decode(std::span<const std::uint8_t>(encoded->data(), encoded->size()));
  fuzz::require(again.ok() && *again == *decoded, "an encoded model set decodes to itself");
  return 0;
}

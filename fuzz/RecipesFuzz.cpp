// Every built-in recipe on any text, each within a small limit and as a chain of one step.

#include "FuzzInput.h"
#include "Platform/Base/Unicode.h"
#include "TextTransform/TextTransform.h"

using namespace morvelt;
using namespace morvelt::transform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  for (const BuiltinRecipe recipe : allBuiltinRecipes) {
    const auto bounded = apply(recipe, text, 4096);
    if (bounded) fuzz::require(bounded->size() <= 4096, "a recipe keeps its limit");
    const auto chained = TextTransform::apply(recipe, text);
    if (chained.ok() && unicode::isValidUtf8(text)) {
      fuzz::require(unicode::isValidUtf8(*chained), "a recipe on UTF-8 text gives UTF-8 text");
    }
  }
  return 0;
}

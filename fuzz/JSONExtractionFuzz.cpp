// Finding the JSON value in any copied text (a document, a fenced block, a value inside a log
// line, strings broken over lines).

#include "FuzzInput.h"
#include "TextTransform/JSONExtractor.h"

using namespace morvelt;
using transform::JSONExtractor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  if (const auto value = JSONExtractor::value(text)) {
    (void)JSONExtractor::isSubstantial(*value);
    (void)value->write({.prettyPrinted = true, .sortedKeys = true});
  }
  (void)JSONExtractor::repair(text);
  if (const auto open = text.find_first_of("{["); open != std::string_view::npos) {
    if (const auto close = JSONExtractor::balancedEnd(text, open)) {
      fuzz::require(*close > open && *close < text.size(), "a closing bracket lies after its opening one");
    }
  }
  return 0;
}

// The JSON reader on any text. A value that reads writes back, compact and pretty-printed, to
// texts that read as the same value.

#include "FuzzInput.h"
#include "TextTransform/JSONValue.h"

using namespace morvelt;
using transform::JSONValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = JSONValue::parse(fuzz::text(data, size));
  if (!value) return 0;
  (void)value->description();
  for (const bool pretty : {false, true}) {
    const auto written = value->write({.prettyPrinted = pretty, .sortedKeys = pretty, .escapeSlashes = !pretty});
    fuzz::require(written.has_value(), "a value read is written");
    const auto again = JSONValue::parse(*written);
    fuzz::require(again.has_value() && *again == *value, "a written value reads back as itself");
  }
  const auto bounded = value->write({.prettyPrinted = true}, 64);
  if (bounded) fuzz::require(bounded->size() <= 64, "a bounded text keeps its limit");
  return 0;
}

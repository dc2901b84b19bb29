// Key-layout data, as a layout source hands it over: decoding any bytes; a table that decodes
// encodes back to data that decodes to the same table.

#include "FuzzInput.h"
#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/Transposer.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = layout::KeyLayoutDecoder::decode(std::span<const std::uint8_t>(data, size), "com.apple.keylayout.US",
                                                40);
  if (!table) {
    (void)table.error().describe();
    return 0;
  }
  for (const char* text : {"hello", "привіт", "Q!", "\xC2\xA7"}) {
    if (const auto keys = layout::Transposer::keySequence(text, *table))
      (void)layout::Transposer::render(*keys, *table);
  }
  const auto encoded = layout::KeyLayoutDecoder::encode(*table);
  const auto again = layout::KeyLayoutDecoder::decode(encoded, "com.apple.keylayout.US", 40);
  fuzz::require(again.ok() && *again == *table, "an encoded layout decodes to itself");
  return 0;
}

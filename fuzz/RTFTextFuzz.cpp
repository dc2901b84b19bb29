// The plain text of a copied RTF or flattened RTFD document, from any bytes: valid UTF-8.

#include "ClipCore/RichText.h"
#include "FuzzInput.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const clip::RichTextExtractor extractor;
  for (const bool flattened : {false, true}) {
    const auto text = extractor.plainText(std::span<const std::uint8_t>(data, size), flattened);
    if (text) fuzz::require(unicode::isValidUtf8(*text), "the plain text of RTF is UTF-8");
  }
  return 0;
}

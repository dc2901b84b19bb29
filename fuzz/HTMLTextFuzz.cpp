// The plain text of a copied HTML document, from any bytes: valid UTF-8.

#include "ClipCore/RichText.h"
#include "FuzzInput.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const clip::RichTextExtractor extractor;
  const auto text = extractor.plainTextOfHTML(std::span<const std::uint8_t>(data, size));
  if (text) fuzz::require(unicode::isValidUtf8(*text), "the plain text of HTML is UTF-8");
  return 0;
}

// The representation selector on any copy. The input is the copy's representations, separated
// by "--" lines, each a type identifier on its first line and the data after it; a type line
// of "+" starts the next item. Images are left out: their decoders and encoders are other
// libraries', and one thumbnail costs more than a thousand runs of the rest.
//
// Whatever the copy holds, the text is valid UTF-8 without NUL, within the cap, and the
// preview within its limit.

#include "ClipCore/RepresentationSelector.h"
#include "ClipCore/UniformType.h"
#include "FuzzInput.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"

using namespace morvelt;
using clip::RepresentationSelector;

namespace {

// Short names the fuzzer can find for the types that matter.
std::string typeNamed(std::string_view line) {
  if (line == "t") return "public.utf8-plain-text";
  if (line == "r") return "public.rtf";
  if (line == "d") return "com.apple.flat-rtfd";
  if (line == "h") return "public.html";
  if (line == "f") return "public.file-url";
  if (line == "u") return "public.url";
  if (line == "c") return "com.apple.cocoa.pasteboard.color";
  if (line == "p") return "com.apple.pasteboard.promised-file-content-type";
  if (line == "s") return "org.chromium.source-url";
  return std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<PasteboardWriteItem> items(1);
  for (const std::string_view piece : fuzz::allParts(fuzz::text(data, size), 64)) {
    const std::size_t feed = piece.find('\n');
    const std::string type = typeNamed(piece.substr(0, feed));
    const std::string_view bytes = feed == std::string_view::npos ? std::string_view{} : piece.substr(feed + 1);
    if (type == "+") {
      items.emplace_back();
    } else if (!type.empty() && !clip::UniformType::conforms(type, clip::UniformType::image)) {
      items.back().emplace_back(type, PasteboardBytes(bytes.begin(), bytes.end()));
    }
  }

  InMemoryPasteboard board;
  board.declare(items);
  const clip::RichTextExtractor decoder;
  // No file is referenced: the selector's own reference reads the file system.
  const RepresentationSelector selector(decoder, [](std::string_view) { return std::optional<clip::Bytes>(); });
  const auto content = selector.select(board.items());
  if (!content) return 0;
  if (content->canonicalText) {
    const std::string& text = *content->canonicalText;
    fuzz::require(unicode::isValidUtf8(text) && text.find('\0') == std::string::npos, "the text is UTF-8 without NUL");
    fuzz::require(static_cast<std::int64_t>(text.size()) <= RepresentationSelector::textCapBytes, "the text is capped");
    fuzz::require(content->previewText.has_value(), "a text has a preview");
    fuzz::require(static_cast<std::int64_t>(unicode::graphemeCount(*content->previewText)) <=
                      RepresentationSelector::previewLimit,
                  "the preview is within its limit");
  }
  (void)RepresentationSelector::fileText(fuzz::text(data, size));
  return 0;
}

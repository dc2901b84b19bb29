// Snippet templates: any body parsed and rendered with values for its fields, and the stored
// form of a snippet read from any JSON text. The token ranges of a body lie on its characters.

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "TextTransform/SnippetTemplate.h"

using namespace morvelt;
using transform::SnippetTemplate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::text(data, size);
  const auto parts = SnippetTemplate::parse(body);
  SnippetTemplate::Values values;
  for (const auto& field : SnippetTemplate::fields(parts)) values.emplace(SnippetTemplate::fieldKey(field), field);
  static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Kyiv"));
  const auto rendered = SnippetTemplate::render(parts, values, std::chrono::system_clock::time_point{},
                                                icu::Locale("uk", "UA"), *zone, "clip");
  (void)rendered;
  (void)SnippetTemplate::isDynamic(parts);
  (void)SnippetTemplate::cursorCount(parts);
  std::size_t end = 0;
  for (const auto& range : SnippetTemplate::fieldRanges(body)) {
    fuzz::require(range.byteStart >= end && range.byteStart < range.byteEnd && range.byteEnd <= body.size(),
                  "token ranges are in order inside the body");
    fuzz::require(body[range.byteStart] == '{' && body[range.byteEnd - 1] == '}', "a token is braced");
    end = range.byteEnd;
  }
  const auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return 0;
  try {
    const auto snippet = parsed.get<transform::Snippet>();
    (void)snippet.displayName();
  } catch (const nlohmann::json::exception&) {
    // Not a snippet.
  }
  return 0;
}

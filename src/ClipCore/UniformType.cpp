/*
 * Tells whether one uniform type identifier is a kind of another, using a fixed table of direct
 * parents. conforms() finds the starting row, and conformsFrom() climbs from there, one parent
 * branch after the other, until it meets the target or runs out of rows. The table is constant, so
 * calls share no changing state.
 */
#include "ClipCore/UniformType.h"

#include <array>

namespace morvelt::clip::UniformType {
namespace {

// A parent is followed only through a row of its own, so a new type needs rows for its parents as
// well. The order of the rows does not matter.
struct Entry {
  std::string_view type;
  std::array<std::string_view, 2> parents;
};

// Each type with up to two direct parents ("" for none).
constexpr std::array<Entry, 36> table{{
    {"public.item", {"", ""}},
    {"public.content", {"", ""}},
    {"public.data", {"public.item", ""}},
    {"public.composite-content", {"public.content", ""}},
    {"public.text", {"public.data", "public.content"}},
    {"public.plain-text", {"public.text", ""}},
    {"public.utf8-plain-text", {"public.plain-text", ""}},
    {"public.utf16-plain-text", {"public.plain-text", ""}},
    {"public.utf16-external-plain-text", {"public.plain-text", ""}},
    {"public.utf8-tab-separated-values-text", {"public.plain-text", ""}},
    {"public.delimited-values-text", {"public.text", ""}},
    {"public.comma-separated-values-text", {"public.delimited-values-text", ""}},
    {"public.rtf", {"public.text", ""}},
    {"com.apple.flat-rtfd", {"public.data", "public.composite-content"}},
    {"public.html", {"public.text", ""}},
    {"public.xml", {"public.text", ""}},
    {"public.source-code", {"public.plain-text", ""}},
    {"public.json", {"public.text", ""}},
    {"public.image", {"public.data", "public.content"}},
    {"public.png", {"public.image", ""}},
    {"public.jpeg", {"public.image", ""}},
    {"public.tiff", {"public.image", ""}},
    {"public.heif-standard", {"public.image", ""}},
    {"public.heic", {"public.heif-standard", ""}},
    {"com.compuserve.gif", {"public.image", ""}},
    {"com.microsoft.bmp", {"public.image", ""}},
    {"org.webmproject.webp", {"public.image", ""}},
    {"public.svg-image", {"public.image", "public.xml"}},
    {"com.adobe.pdf", {"public.data", "public.composite-content"}},
    {"public.url", {"public.data", ""}},
    {"public.file-url", {"public.url", ""}},
    {"public.vcard", {"public.text", ""}},
    {"public.audio", {"public.data", "public.content"}},
    {"public.movie", {"public.data", "public.content"}},
    {"public.archive", {"public.data", ""}},
    {"public.zip-archive", {"public.archive", ""}},
}};

const Entry* find(std::string_view type) noexcept {
  for (const auto& entry : table) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// Depth-first: from public.svg-image to public.text, the branch through public.image ends without
// a match, then public.xml leads to public.text.
bool conformsFrom(const Entry& entry, std::string_view to, int depth) noexcept {
  if (entry.type == to) return true;
  // Ends the recursion should the table ever gain a cycle; its longest chains now take four steps,
  // such as public.heic up to public.item.
  if (depth > 8) return false;
  for (auto parent : entry.parents) {
    if (parent.empty()) continue;
    if (const Entry* next = find(parent); next && conformsFrom(*next, to, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// A type without a row gives false even when compared with itself.
bool conforms(std::string_view type, std::string_view to) noexcept {
  const Entry* entry = find(type);
  return entry && conformsFrom(*entry, to, 0);
}

}  // namespace morvelt::clip::UniformType

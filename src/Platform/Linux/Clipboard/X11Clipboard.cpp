/*
 * Translates clipboard targets to pasteboard types and back through one table, with special cases
 * for text and address lists, and splits address lists into entries. The functions keep no state,
 * so they can be called in any order. The mapping is not symmetric: several targets read as one
 * type, and some of them are not offered in return.
 */
#include "Platform/Linux/Clipboard/X11Clipboard.h"

#include <cctype>

#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::linux_clipboard {

namespace X11Clipboard {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, and a byte above 127 can be negative as a plain char.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Pair {
  std::string_view target;
  std::string_view type;
};

// One-to-one MIME names (target → type; the first target of a type is its preferred one).
constexpr Pair mimeTypes[] = {
    {"text/html", "public.html"},
    {"text/rtf", "public.rtf"},
    {"application/rtf", "public.rtf"},
    {"text/richtext", "public.rtf"},
    {"image/png", "public.png"},
    {"image/jpeg", "public.jpeg"},
    {"image/jpg", "public.jpeg"},
    {"image/tiff", "public.tiff"},
    {"image/heic", "public.heic"},
    {"image/heif", "public.heic"},
    {"image/gif", "com.compuserve.gif"},
    {"image/bmp", "com.microsoft.bmp"},
    {"image/webp", "org.webmproject.webp"},
    {"image/svg+xml", "public.svg-image"},
    {"application/pdf", "com.adobe.pdf"},
    {"text/x-moz-url", "public.url"},
    {"chromium/x-source-url", "org.chromium.source-url"},
    {ownMarkerTarget, pasteboardOwnMarkerType},
    {passwordHintTarget, "org.nspasteboard.ConcealedType"},
};

}  // namespace

std::optional<std::string> typeOfTarget(std::string_view target) {
  if (target == "UTF8_STRING") return "public.utf8-plain-text";
  if (target == "STRING") return "public.plain-text";
  const std::string name = lower(target);
  std::string compact;
  for (char c : name) {
    if (c != ' ') compact.push_back(c);
  }
  // Case and spaces are ignored here, so "text/plain; charset=UTF-8" matches too.
  if (compact == "text/plain;charset=utf-8") return "public.utf8-plain-text";
  if (compact == "text/plain") return "public.plain-text";
  for (const auto& pair : mimeTypes) {
    if (pair.target == target) return std::string(pair.type);
  }
  // The selection protocol's own targets, legacy text encodings, and the lists that become
  // items of their own.
  if (target.find('/') == std::string_view::npos) {
    return target == passwordHintTarget ? std::optional<std::string>("org.nspasteboard.ConcealedType") : std::nullopt;
  }
  // Plain text with other parameters, such as "text/plain;charset=iso-8859-1", gets no type
  // instead of falling through to its MIME name.
  if (target == "text/uri-list" || target == "x-special/gnome-copied-files" || target.starts_with("text/plain;")) {
    return std::nullopt;
  }
  return std::string(target);
}

std::vector<std::string> targetsOfType(std::string_view type) {
  if (type == "public.utf8-plain-text" || type == "public.plain-text") {
    // Both text types give the same list, so "public.plain-text" offered as UTF8_STRING reads back
    // as "public.utf8-plain-text".
    return {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
  }
  if (type == "public.file-url" || type == "public.url") return {"text/uri-list"};
  std::vector<std::string> targets;
  for (const auto& pair : mimeTypes) {
    // These aliases are understood on reading but not offered: "public.jpeg" gives image/jpeg
    // alone, while "public.rtf" still gives text/rtf and application/rtf, in table order.
    if (pair.type == type && pair.target != "text/x-moz-url" && pair.target != "image/jpg" &&
        pair.target != "text/richtext") {
      targets.emplace_back(pair.target);
    }
  }
  // An unknown type with a slash is taken as a MIME name and offered unchanged; one without gives
  // an empty list.
  if (targets.empty() && type.find('/') != std::string_view::npos) targets.emplace_back(type);
  return targets;
}

std::vector<std::string> uriListEntries(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < list.size()) {
    auto end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // Trimming comes first, so an indented # line also counts as a comment.
    if (!line.empty() && line.front() != '#') entries.emplace_back(line);
    start = end + 1;
  }
  return entries;
}

}  // namespace X11Clipboard

}  // namespace morvelt::linux_clipboard

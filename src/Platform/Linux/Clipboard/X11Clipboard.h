#pragma once
// The X11 clipboard's targets and the pasteboard's type identifiers. UTF8_STRING and
// text/plain;charset=utf-8 stand for "public.utf8-plain-text", text/plain and STRING for
// "public.plain-text", text/html, text/rtf, image/png, image/jpeg, image/tiff and friends for
// their types, text/uri-list for one item per address ("public.file-url" for files,
// "public.url" for others), text/x-moz-url for "public.url", "x-kde-passwordManagerHint" for
// "org.nspasteboard.ConcealedType", and the program's own marker "application/x-morvelt-item"
// for "com.morvelt.fromMorvelt". Other targets keep their MIME names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::linux_clipboard {

namespace X11Clipboard {
inline constexpr std::string_view ownMarkerTarget = "application/x-morvelt-item";
inline constexpr std::string_view passwordHintTarget = "x-kde-passwordManagerHint";

// The type identifier a MIME target stands for; nothing for the selection protocol's own
// targets (TARGETS, TIMESTAMP, ...) and for text/uri-list, which becomes one item per address.
std::optional<std::string> typeOfTarget(std::string_view target);
// The MIME targets a type is offered under, in order of preference.
std::vector<std::string> targetsOfType(std::string_view type);
// Splits a text/uri-list: comments and blank lines dropped, CR LF or LF separated.
std::vector<std::string> uriListEntries(std::string_view list);
}  // namespace X11Clipboard

}  // namespace morvelt::linux_clipboard

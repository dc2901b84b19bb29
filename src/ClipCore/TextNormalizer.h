#pragma once
// Search folding, one-line previews and byte-capped texts for the clipboard history.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvelt::clip::TextNormalizer {

// The form both the stored search text and the typed query take: lower case (locale-free),
// every apostrophe variant as U+02BC, ґ as г and ё as е. Nothing else is changed.
std::string folded(std::string_view text);

// The longest prefix of whole characters whose UTF-8 length is at most `bytes`.
std::string cap(std::string_view text, std::int64_t bytes);

// A one-line preview of at most `limit` characters: runs of white space and line breaks
// become one space, none at either end, no ellipsis.
std::string preview(std::string_view text, std::int64_t limit);

}  // namespace morvelt::clip::TextNormalizer

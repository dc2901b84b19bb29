/*
 * Replaces line feeds first, then measures and cuts by grapheme, so a multi-byte character is not
 * split.
 */
#include "MorveltApp/Core/Hud/DisplayExcerpt.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::app {

std::string DisplayExcerpt::of(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      shown += "⏎";
    } else {
      shown += c;
    }
  }
  // 28 graphemes come back whole; 29 become 28 plus the ellipsis.
  if (unicode::graphemeCount(shown) <= limit) return shown;
  shown.resize(unicode::graphemePrefixBytes(shown, limit));
  return shown + "…";
}

}  // namespace morvelt::app

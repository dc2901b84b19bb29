/*
 * Scans graphemes by the Unicode class of their first scalar, backwards for a sentence's end and
 * forwards for a capital, keeping no state between calls.
 */
#include "LayoutCore/Sentences.h"

#include <vector>

#include "Platform/Base/Unicode.h"

#include <unicode/uchar.h>

namespace morvelt::layout::Sentences {

bool ends(std::string_view text) {
  const std::vector<std::string_view> characters = unicode::graphemes(text);
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
    const auto first = unicode::firstScalar(*it);
    if (!first) return false;
    if (unicode::isWhitespace(*first)) continue;
    const auto c = static_cast<UChar32>(*first);
    const auto type = u_charType(c);
    if (type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION || u_hasBinaryProperty(c, UCHAR_QUOTATION_MARK) != 0) {
      continue;
    }
    // The first character not skipped decides: "so.) " ends a sentence, "3.5" does not.
    return u_hasBinaryProperty(c, UCHAR_S_TERM) != 0 || *first == U'\u2026';
  }
  // Empty text, or only blanks, quotes and closing brackets, ends nothing.
  return false;
}

bool beginsWithCapital(std::string_view text) {
  bool capital = false;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    // Leading quotes or digits are passed over; without any letter the answer stays false.
    if (!unicode::isLetter(c)) return true;
    const auto first = unicode::firstScalar(c);
    capital = first && unicode::isUppercase(*first);
    return false;
  });
  return capital;
}

}  // namespace morvelt::layout::Sentences

/*
 * Derives three forms of a copied text: a folded one for matching, a prefix cut to a byte budget
 * and a one-line preview. Each walks the text by grapheme, so a letter is never parted from its
 * combining marks. The functions keep no state between calls.
 */
#include "ClipCore/TextNormalizer.h"

#include "LayoutCore/Apostrophe.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip::TextNormalizer {
namespace {

// Whether a text may hold ґ or ё (also as е with a combining diaeresis).
bool mayHoldFoldedLetters(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const char32_t c = unicode::decodeNext(text, pos);
    // A plain U+0435 counts too, as a diaeresis may follow it; a false alarm only costs the slower
    // walk in folded().
    if (c == U'\u0491' || c == U'\u0451' || c == U'\u0435') return true;
  }
  return false;
}

}  // namespace

std::string folded(std::string_view text) {
  // Lowering the case first leaves only the small letters to compare below.
  std::string lowered = layout::Apostrophe::normalise(unicode::lowercased(text));
  if (!mayHoldFoldedLetters(lowered)) return lowered;
  std::string out;
  out.reserve(lowered.size());
  unicode::forEachGrapheme(lowered, [&](std::string_view character) {
    if (character == "\u0491") {
      out += "\u0433";
    } else if (character == "\u0451" || (character.size() > 2 && unicode::nfc(character) == "\u0451")) {
      out += "\u0435";
    } else {
      out += character;
    }
    return true;
  });
  return out;
}

std::string cap(std::string_view text, std::int64_t bytes) {
  if (bytes < 0) return {};
  if (text.size() <= static_cast<std::uint64_t>(bytes)) return std::string(text);
  const auto budget = static_cast<std::size_t>(bytes);
  std::size_t end = 0;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    // Relies on each character being a view into `text`, so the pointer difference is its byte
    // offset. Two Cyrillic letters of two bytes each, capped at 3, give the first letter alone.
    const auto after = static_cast<std::size_t>(character.data() - text.data()) + character.size();
    if (after > budget) return false;
    end = after;
    return true;
  });
  return std::string(text.substr(0, end));
}

std::string preview(std::string_view text, std::int64_t limit) {
  std::string out;
  if (limit <= 0) return out;
  const auto max = static_cast<std::size_t>(limit);
  out.reserve(std::min(text.size(), max * 4));
  std::size_t count = 0;
  bool inRun = false;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    const auto first = unicode::firstScalar(character);
    const bool space = first && unicode::isWhitespace(*first);
    if (space) {
      // A run adds one space and counts once towards the limit: with a limit of 3, "a", two spaces
      // and "bcd" give "a b".
      if (!inRun && !out.empty()) {
        out.push_back(' ');
        ++count;
      }
      inRun = true;
    } else {
      out += character;
      ++count;
      inRun = false;
    }
    return count < max;
  });
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace morvelt::clip::TextNormalizer

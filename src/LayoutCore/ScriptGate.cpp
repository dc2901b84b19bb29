/*
 * Sorts a text by the Latin and Cyrillic letters found in one walk over its graphemes, and accepts
 * it for a language only when that single script is the language's own, so mixed text fits none.
 */
#include "LayoutCore/ScriptGate.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::layout::ScriptGate {

Script script(std::string_view text) {
  bool latin = false;
  bool cyrillic = false;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    // The first scalar speaks for the whole grapheme; combining marks after it have no say.
    const char32_t c = *unicode::firstScalar(character);
    const bool asciiLetter = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    if (asciiLetter) {
      latin = true;
    } else if (c >= 0xC0 && c <= 0x24F) {
      // The range also holds signs such as U+00D7 (×) and U+00F7 (÷), which must not count as
      // Latin.
      if (unicode::isAlphabetic(c)) latin = true;
    } else if (c >= 0x400 && c <= 0x52F) {
      if (unicode::isAlphabetic(c)) cyrillic = true;
    }
    // False ends the walk: once both scripts are seen, no later character can change the result.
    return !(latin && cyrillic);
  });
  // Tested first, since mixed text sets both flags and would otherwise return as Latin.
  if (latin && cyrillic) return Script::mixed;
  if (latin) return Script::latin;
  if (cyrillic) return Script::cyrillic;
  return Script::other;
}

bool isMeaningful(std::string_view text, LanguageTag language) {
  switch (script(text)) {
    case Script::cyrillic: return language == LanguageTag::uk || language == LanguageTag::ru;
    case Script::latin: return language == LanguageTag::en;
    case Script::mixed:
    case Script::other: return false;
  }
  return false;
}

std::string_view name(Script s) noexcept {
  switch (s) {
    case Script::latin: return "latin";
    case Script::cyrillic: return "cyrillic";
    case Script::mixed: return "mixed";
    case Script::other: return "other";
  }
  return "";
}

}  // namespace morvelt::layout::ScriptGate

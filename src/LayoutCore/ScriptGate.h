#pragma once
// In which script a word is written: Latin, Cyrillic, both (mixed) or neither.

#include <cstdint>
#include <string_view>

#include "LayoutCore/LanguageTag.h"

namespace morvelt::layout::ScriptGate {

enum class Script : std::uint8_t { latin, cyrillic, mixed, other };

// Letters A-Z, a-z and U+00C0..U+024F are Latin, U+0400..U+052F Cyrillic; other letters and
// non-letters are ignored. Mixed as soon as both were seen; other when neither was.
[[nodiscard]] Script script(std::string_view text);

// Cyrillic for uk and ru, Latin for en.
[[nodiscard]] bool isMeaningful(std::string_view text, LanguageTag language);

[[nodiscard]] std::string_view name(Script script) noexcept;

}  // namespace morvelt::layout::ScriptGate

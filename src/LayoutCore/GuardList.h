#pragma once
// Shape guards that keep text which is not a plain word out of layout correction: control
// characters, web and mail addresses, paths, numbers, identifiers, short words, acronyms,
// mixed scripts, non-words and stutters. Each guard that fires names its reason.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "LayoutCore/CharacterSet.h"
#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

class LexiconOracle;
struct Correction;

enum class GuardReason : std::uint8_t {
  controlChar = 1,
  url = 2,
  emailOrMention = 3,
  path = 4,
  digits = 5,
  identifier = 6,
  tooShort = 7,
  allCaps = 8,
  mixedScript = 9,
  notWordLike = 10,
  repeated = 11,
  userException = 12,
  lexiconVeto = 14,
};

inline constexpr std::array<GuardReason, 13> allGuardReasons{
    GuardReason::controlChar, GuardReason::url,         GuardReason::emailOrMention, GuardReason::path,
    GuardReason::digits,      GuardReason::identifier,  GuardReason::tooShort,       GuardReason::allCaps,
    GuardReason::mixedScript, GuardReason::notWordLike, GuardReason::repeated,       GuardReason::userException,
    GuardReason::lexiconVeto};

// The reason of a raw value (1..12 and 14), or nothing.
[[nodiscard]] std::optional<GuardReason> guardReason(std::uint8_t raw) noexcept;
[[nodiscard]] constexpr std::uint8_t rawValue(GuardReason reason) noexcept { return static_cast<std::uint8_t>(reason); }
// The case name, as the console modes print it ("tooShort").
[[nodiscard]] std::string_view name(GuardReason reason) noexcept;

struct GuardList {
  static constexpr std::int64_t defaultMinimumLength = 2;
  static constexpr std::int64_t maximumAcronymLength = 6;

  // The shortest token, in characters, that passes the token guards.
  std::int64_t minimumLength = defaultMinimumLength;
  // Non-letters that count as part of a word because a candidate layout types a letter on
  // their key (for example "[" or ";").
  CharacterSet wordCharacters;

  // The span guards, then the token guards; nothing when the text passes.
  [[nodiscard]] std::optional<GuardReason> check(std::string_view text) const;
  // Whole-span guards: control characters, addresses, paths, numbers, identifiers.
  [[nodiscard]] std::optional<GuardReason> checkSpan(std::string_view text) const;
  // Word guards: length, acronyms, mixed scripts, non-words, stutters.
  [[nodiscard]] std::optional<GuardReason> checkToken(std::string_view text) const;

  // The same guards with the word characters given apart, so callers that already hold a
  // set need not copy it into a guard list.
  [[nodiscard]] static std::optional<GuardReason> checkSpan(std::string_view text, const CharacterSet& wordCharacters);
  [[nodiscard]] static std::optional<GuardReason> checkToken(std::string_view text, std::int64_t minimumLength,
                                                             const CharacterSet& wordCharacters);

  // The lexicon veto (LexiconVeto.cpp): whether a correction must be refused because the
  // typed text is a real word of its language (and, under targetIsNotAWord, the corrected
  // text is no word in any target language), or because a short word, or a word changed
  // between Ukrainian and Russian, would become no word in any target language.
  static constexpr std::size_t maximumShortWordLetters = 3;
  struct LexiconTarget {
    std::string_view text;
    LanguageTag language;
  };
  [[nodiscard]] static bool lexiconVeto(LexiconVeto mode, std::string_view observed,
                                        std::optional<LanguageTag> observedLanguage,
                                        std::span<const LexiconTarget> targets, const LexiconOracle& oracle);
  // The same for a live correction: the typed text in the typed layout's language against the
  // corrected text (without its trailing boundary character) in the target layout's language,
  // Ukrainian and Russian each falling back on the other.
  [[nodiscard]] static bool lexiconVeto(LexiconVeto mode, const Correction& correction, std::string_view typedSourceID,
                                        const LexiconOracle& oracle);
  // Whether the veto refuses one of the words a live correction takes along before its last word,
  // each judged as a word corrected alone.
  [[nodiscard]] static bool leadVetoed(LexiconVeto mode, const Correction& correction, std::string_view typedSourceID,
                                       const LexiconOracle& oracle);
  // A live correction whose word the lexicon knows in no language, while the reading of its keys
  // that scored best (its alternative) is a word it knows: that reading instead ("Привыт" after
  // Russian words is "Привіт"). Before that, a correction to one of Ukrainian and Russian whose word
  // reads as no word in the language of its sentence, where the same keys there are a word the
  // lexicon knows: that word ("біли" after "Вчера" is "были"). A word known nowhere whose
  // alternative the lexicon does not know either gives way to the same keys in the other of
  // Ukrainian and Russian where it knows them there ("обрызано" is "обрізано"). Nothing otherwise.
  [[nodiscard]] static std::optional<Correction> knownReading(const Correction& correction,
                                                              const LexiconOracle& oracle);
  // The language a live correction to Ukrainian or Russian is known to be in: the lexicon knows
  // the corrected word there, and knows the same keys in the other language (read in its layout
  // among `layouts`) to be no word. Nothing otherwise.
  [[nodiscard]] static std::optional<LanguageTag> lexiconLanguage(const Correction& correction,
                                                                  const LayoutTable& typed,
                                                                  std::span<const LayoutTable> layouts,
                                                                  const LexiconOracle& oracle);

  friend bool operator==(const GuardList&, const GuardList&) = default;
};

}  // namespace morvelt::layout

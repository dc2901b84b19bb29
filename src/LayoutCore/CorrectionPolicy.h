#pragma once
// How eager the engine is: the margins and minimum length of a correction, the characters
// that close a live word, and how the spell lexicon may veto a correction.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::layout {

struct CorrectionPolicy {
  // How far the best reading must score above the typed text (after the learned penalty).
  double margin = 1.5;
  // The selection corrector's context margin.
  double contextMargin = 0.3;
  // The shortest word, in characters, that may be corrected.
  std::int64_t minimumLength = 2;

  // margin 1.5, contextMargin 0.3, minimumLength 2: the balanced preset's policy.
  static const CorrectionPolicy production;

  friend bool operator==(const CorrectionPolicy&, const CorrectionPolicy&) = default;
};

inline constexpr CorrectionPolicy CorrectionPolicy::production{1.5, 0.3, 2};

// JSON: {"margin": n, "contextMargin": n, "minimumLength": integer}, all required.
void to_json(nlohmann::json& j, const CorrectionPolicy& policy);
void from_json(const nlohmann::json& j, CorrectionPolicy& policy);

// The characters that close a word for the live corrector, as a set of flags in one byte.
// Bits without a meaning are kept as they are.
struct CommitTriggers {
  std::uint8_t rawValue = 0;

  static const CommitTriggers whitespace;   // 1: whitespace and line separators
  static const CommitTriggers punctuation;  // 2: punctuation and symbols that type no letter

  constexpr CommitTriggers() = default;
  constexpr explicit CommitTriggers(std::uint8_t raw) : rawValue(raw) {}
  constexpr CommitTriggers(std::initializer_list<CommitTriggers> members) {
    for (CommitTriggers m : members) rawValue = static_cast<std::uint8_t>(rawValue | m.rawValue);
  }

  [[nodiscard]] constexpr bool isEmpty() const noexcept { return rawValue == 0; }
  [[nodiscard]] constexpr bool contains(CommitTriggers member) const noexcept {
    return (rawValue & member.rawValue) == member.rawValue;
  }
  constexpr void insert(CommitTriggers member) noexcept {
    rawValue = static_cast<std::uint8_t>(rawValue | member.rawValue);
  }
  constexpr void remove(CommitTriggers member) noexcept {
    rawValue = static_cast<std::uint8_t>(rawValue & ~member.rawValue);
  }
  [[nodiscard]] constexpr CommitTriggers unionWith(CommitTriggers other) const noexcept {
    return CommitTriggers(static_cast<std::uint8_t>(rawValue | other.rawValue));
  }
  [[nodiscard]] constexpr CommitTriggers intersection(CommitTriggers other) const noexcept {
    return CommitTriggers(static_cast<std::uint8_t>(rawValue & other.rawValue));
  }
  friend constexpr CommitTriggers operator|(CommitTriggers a, CommitTriggers b) noexcept { return a.unionWith(b); }
  friend constexpr CommitTriggers operator&(CommitTriggers a, CommitTriggers b) noexcept { return a.intersection(b); }
  friend constexpr bool operator==(CommitTriggers, CommitTriggers) = default;
};

inline constexpr CommitTriggers CommitTriggers::whitespace{std::uint8_t{1}};
inline constexpr CommitTriggers CommitTriggers::punctuation{std::uint8_t{2}};

// How the spell lexicon may refuse a correction.
enum class LexiconVeto : std::uint8_t {
  off,               // "off": never
  observedIsAWord,   // "observedIsAWord": the typed text is a word of the typed layout's language
  targetIsNotAWord,  // "targetIsNotAWord": ...and the corrected text is a word of no target language
};

inline constexpr std::array<LexiconVeto, 3> allLexiconVetoes{LexiconVeto::off, LexiconVeto::observedIsAWord,
                                                             LexiconVeto::targetIsNotAWord};

[[nodiscard]] constexpr std::string_view rawValue(LexiconVeto veto) noexcept {
  switch (veto) {
    case LexiconVeto::off: return "off";
    case LexiconVeto::observedIsAWord: return "observedIsAWord";
    case LexiconVeto::targetIsNotAWord: return "targetIsNotAWord";
  }
  return "";
}

// Exactly one of the three raw strings, or nothing.
[[nodiscard]] constexpr std::optional<LexiconVeto> lexiconVeto(std::string_view raw) noexcept {
  for (LexiconVeto veto : allLexiconVetoes) {
    if (rawValue(veto) == raw) return veto;
  }
  return std::nullopt;
}

void to_json(nlohmann::json& j, LexiconVeto veto);
void from_json(const nlohmann::json& j, LexiconVeto& veto);

}  // namespace morvelt::layout

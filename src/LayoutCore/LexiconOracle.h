#pragma once
// Whether a word is a real word of a language: the interface the lexicon veto and the
// selection corrector ask, an empty lexicon that knows nothing, and a lexicon of word lists.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "LayoutCore/LanguageTag.h"

namespace morvelt::layout {

class LexiconOracle {
 public:
  virtual ~LexiconOracle() = default;

  // Whether the word is a known word of the language.
  [[nodiscard]] virtual bool isKnownWord(std::string_view word, LanguageTag language) const = 0;
  // The languages this lexicon can judge.
  [[nodiscard]] virtual const std::set<LanguageTag>& availableLanguages() const = 0;

  // Nothing when the lexicon cannot judge the language or the word's script does not fit it
  // (Cyrillic for uk and ru, Latin for en; mixed or other scripts fit none); otherwise
  // whether the word is known.
  [[nodiscard]] std::optional<bool> opinion(std::string_view word, LanguageTag language) const;
};

// Knows no language: never has an opinion.
class EmptyLexicon final : public LexiconOracle {
 public:
  [[nodiscard]] bool isKnownWord(std::string_view word, LanguageTag language) const override;
  [[nodiscard]] const std::set<LanguageTag>& availableLanguages() const override;
};

// Fixed word lists per language. A word is known as asked, lower-cased, or equal to an entry
// after apostrophe unification and lower-casing of both.
class FakeLexicon final : public LexiconOracle {
 public:
  using Words = std::map<LanguageTag, std::set<std::string, std::less<>>>;
  explicit FakeLexicon(Words words);

  [[nodiscard]] const Words& words() const noexcept { return words_; }
  [[nodiscard]] bool isKnownWord(std::string_view word, LanguageTag language) const override;
  [[nodiscard]] const std::set<LanguageTag>& availableLanguages() const override { return languages_; }

 private:
  Words words_;
  std::set<LanguageTag> languages_;
};

}  // namespace morvelt::layout

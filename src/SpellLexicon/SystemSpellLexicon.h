#pragma once
// The system spell lexicon: Hunspell with the desktop's dictionaries for Ukrainian, Russian
// and English.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "LayoutCore/LexiconOracle.h"

namespace morvelt::spell {

class SystemSpellLexicon final : public layout::LexiconOracle {
 public:
  // The languages of the dictionaries found in the system's dictionary folders. Loading the
  // dictionaries takes noticeable time: make the lexicon off the main thread.
  SystemSpellLexicon();
  // ... of the dictionaries found in these folders, searched in order.
  explicit SystemSpellLexicon(std::vector<std::filesystem::path> folders);

  // The same language computation as the constructor, returning only the languages; loads the
  // dictionaries ahead of need (they stay loaded for the process, shared by every lexicon).
  static std::set<layout::LanguageTag> warm();

  // Where the system keeps Hunspell dictionaries.
  static std::vector<std::filesystem::path> systemFolders();
  // The dictionary names tried for a language, in order ("uk_UA", then "uk").
  static std::span<const std::string_view> dictionaryNames(layout::LanguageTag language) noexcept;

  // Whether every word of the text is spelled correctly in the language; false for a
  // language without a dictionary and for a text without letters.
  [[nodiscard]] bool isKnownWord(std::string_view word, layout::LanguageTag language) const override;
  [[nodiscard]] const std::set<layout::LanguageTag>& availableLanguages() const override { return languages_; }

  class Dictionary;

 private:
  std::map<layout::LanguageTag, std::shared_ptr<Dictionary>> dictionaries_;
  std::set<layout::LanguageTag> languages_;
};

}  // namespace morvelt::spell

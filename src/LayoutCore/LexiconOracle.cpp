/*
 * Answers whether a word belongs to a language, keeping "not a word" apart from "cannot judge",
 * and supplies an empty lexicon and one of fixed lists.
 */
#include "LayoutCore/LexiconOracle.h"

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/ScriptGate.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {

std::optional<bool> LexiconOracle::opinion(std::string_view word, LanguageTag language) const {
  if (!availableLanguages().contains(language)) return std::nullopt;
  if (!ScriptGate::isMeaningful(word, language)) return std::nullopt;
  return isKnownWord(word, language);
}

bool EmptyLexicon::isKnownWord(std::string_view, LanguageTag) const { return false; }

const std::set<LanguageTag>& EmptyLexicon::availableLanguages() const {
  static const std::set<LanguageTag> none;
  return none;
}

FakeLexicon::FakeLexicon(Words words) : words_(std::move(words)) {
  // A language with an empty list still counts as available, so its words can be judged unknown
  // rather than left without an opinion.
  for (const auto& [language, list] : words_) languages_.insert(language);
}

bool FakeLexicon::isKnownWord(std::string_view word, LanguageTag language) const {
  const auto entry = words_.find(language);
  if (entry == words_.end()) return false;
  const auto& list = entry->second;
  if (list.contains(word) || list.contains(unicode::lowercased(word))) return true;
  // The direct lookups missed, so each entry is folded and compared in turn, which takes time
  // linear in the list.
  const std::string folded = unicode::lowercased(Apostrophe::normalise(word));
  for (const std::string& known : list) {
    if (unicode::lowercased(Apostrophe::normalise(known)) == folded) return true;
  }
  return false;
}

}  // namespace morvelt::layout

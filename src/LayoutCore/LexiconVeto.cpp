#include "LayoutCore/GuardList.h"

#include <vector>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/StreamCorrector.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {

bool GuardList::lexiconVeto(LexiconVeto mode, std::string_view observed, std::optional<LanguageTag> observedLanguage,
                            std::span<const LexiconTarget> targets, const LexiconOracle& oracle) {
  if (mode == LexiconVeto::off || !observedLanguage) return false;
  if (oracle.opinion(observed, *observedLanguage) != true) return false;
  if (mode == LexiconVeto::observedIsAWord) return true;
  bool someTargetIsNoWord = false;
  for (const LexiconTarget& target : targets) {
    const std::optional<bool> known = oracle.opinion(target.text, target.language);
    if (known == true) return false;
    if (known == false) someTargetIsNoWord = true;
  }
  return someTargetIsNoWord;
}

bool GuardList::lexiconVeto(LexiconVeto mode, const Correction& correction, std::string_view typedSourceID,
                            const LexiconOracle& oracle) {
  if (mode == LexiconVeto::off) return false;
  const std::string_view replacement = correction.replacement;
  const std::size_t characters = unicode::graphemeCount(replacement);
  const std::string_view target = replacement.substr(
      0, unicode::graphemePrefixBytes(replacement, characters > 0 ? characters - 1 : 0));
  std::vector<LexiconTarget> targets;
  if (const auto language = InputSourceID::language(correction.targetSourceID)) {
    switch (*language) {
      case LanguageTag::uk: targets = {{target, LanguageTag::uk}, {target, LanguageTag::ru}}; break;
      case LanguageTag::ru: targets = {{target, LanguageTag::ru}, {target, LanguageTag::uk}}; break;
      case LanguageTag::en: targets = {{target, LanguageTag::en}}; break;
    }
  }
  const auto observedLanguage = InputSourceID::language(typedSourceID);
  if (!observedLanguage) return false;
  return lexiconVeto(mode, correction.original, observedLanguage, targets, oracle);
}

}  // namespace morvelt::layout

#include "LayoutCore/GuardList.h"
#include "LayoutCore/LexiconOracle.h"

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

}  // namespace morvelt::layout

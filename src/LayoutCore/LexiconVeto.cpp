#include "LayoutCore/GuardList.h"

#include <vector>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/ScriptGate.h"
#include "LayoutCore/StreamCorrector.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {

namespace {

bool isCyrillic(LanguageTag language) { return language == LanguageTag::uk || language == LanguageTag::ru; }

std::size_t letterCount(std::string_view text) {
  std::size_t letters = 0;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    if (unicode::isLetter(c)) ++letters;
    return true;
  });
  return letters;
}

// Whether the lexicon says that no target is a word: one at least is known not to be, and none
// is known to be one.
bool noTargetIsAWord(std::span<const GuardList::LexiconTarget> targets, const LexiconOracle& oracle) {
  bool someTargetIsNoWord = false;
  for (const GuardList::LexiconTarget& target : targets) {
    const std::optional<bool> known = oracle.opinion(target.text, target.language);
    if (known == true) return false;
    if (known == false) someTargetIsNoWord = true;
  }
  return someTargetIsNoWord;
}

}  // namespace

bool GuardList::lexiconVeto(LexiconVeto mode, std::string_view observed, std::optional<LanguageTag> observedLanguage,
                            std::span<const LexiconTarget> targets, const LexiconOracle& oracle) {
  if (mode == LexiconVeto::off || !observedLanguage) return false;
  // A word of a few letters reads as something in every layout ("pls" as "зды"), and the
  // Ukrainian and Russian layouts read each other's words as near-words ("кэш" as "кєш"): such
  // a change is made only to a word the lexicon knows.
  const bool betweenCyrillic = isCyrillic(*observedLanguage) &&
                               ScriptGate::script(observed) == ScriptGate::Script::cyrillic && !targets.empty() &&
                               isCyrillic(targets.front().language);
  if ((letterCount(observed) <= maximumShortWordLetters || betweenCyrillic) && noTargetIsAWord(targets, oracle)) {
    return true;
  }
  if (oracle.opinion(observed, *observedLanguage) != true) return false;
  if (mode == LexiconVeto::observedIsAWord) return true;
  return noTargetIsAWord(targets, oracle);
}

bool GuardList::lexiconVeto(LexiconVeto mode, const Correction& correction, std::string_view typedSourceID,
                            const LexiconOracle& oracle) {
  if (mode == LexiconVeto::off) return false;
  const std::string_view target = correction.correctedWord();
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

std::optional<LanguageTag> GuardList::lexiconLanguage(const Correction& correction, const LayoutTable& typed,
                                                      std::span<const LayoutTable> layouts,
                                                      const LexiconOracle& oracle) {
  const auto language = InputSourceID::language(correction.targetSourceID);
  if (!language || !isCyrillic(*language)) return std::nullopt;
  const LanguageTag other = *language == LanguageTag::uk ? LanguageTag::ru : LanguageTag::uk;
  const std::string_view corrected = correction.correctedWord();
  if (oracle.opinion(corrected, *language) != true) return std::nullopt;
  const auto keys = Transposer::keySequence(correction.original, typed);
  if (!keys) return std::nullopt;
  for (const LayoutTable& layout : layouts) {
    if (InputSourceID::language(layout.sourceID()) != other) continue;
    const auto there = Transposer::render(*keys, layout);
    if (!there || oracle.opinion(*there, other) != false) return std::nullopt;
    return language;
  }
  return std::nullopt;
}

}  // namespace morvelt::layout

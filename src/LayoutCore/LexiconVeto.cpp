#include "LayoutCore/GuardList.h"

#include <algorithm>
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

// The word without the punctuation around it ("Привыт," is "Привыт").
std::string_view bare(std::string_view text) {
  std::size_t start = text.size();
  std::size_t end = 0;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    if (!unicode::isLetter(c)) return true;
    const auto at = static_cast<std::size_t>(c.data() - text.data());
    start = std::min(start, at);
    end = at + c.size();
    return true;
  });
  return start < end ? text.substr(start, end - start) : std::string_view();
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

bool GuardList::leadVetoed(LexiconVeto mode, const Correction& correction, std::string_view typedSourceID,
                           const LexiconOracle& oracle) {
  if (!correction.lead || mode == LexiconVeto::off) return false;
  // The words of the lead, each followed by one blank, as typed and as corrected.
  const auto words = [](std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0, at = text.find(' '); at != std::string_view::npos; at = text.find(' ', start)) {
      out.push_back(text.substr(start, at - start));
      start = at + 1;
    }
    return out;
  };
  const auto typed = words(correction.lead->original);
  const auto corrected = words(correction.lead->replacement);
  if (typed.size() != corrected.size()) return true;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    Correction one;
    one.original = typed[i];
    one.replacement = std::string(corrected[i]) + " ";
    one.targetSourceID = correction.targetSourceID;
    if (lexiconVeto(mode, one, typedSourceID, oracle)) return true;
  }
  return false;
}

std::optional<Correction> GuardList::knownReading(const Correction& correction, const LexiconOracle& oracle) {
  const Correction word = correction.withoutLead();
  const std::string_view chosen = bare(word.correctedWord());
  if (chosen.empty()) return std::nullopt;
  // The same keys in the sentence's language, where the lexicon knows them there and the chosen
  // word reads as no word there ("біли", a Ukrainian word, after "Вчера" is "были").
  if (correction.otherLanguage && correction.sentenceLanguage &&
      InputSourceID::language(correction.otherLanguage->targetSourceID) == correction.sentenceLanguage &&
      oracle.opinion(chosen, *correction.sentenceLanguage) == false &&
      oracle.opinion(correction.otherLanguage->word, *correction.sentenceLanguage) == true) {
    return correction.inOtherLanguage();
  }
  const auto knownThere = [&](const std::optional<Correction::Alternative>& other) {
    if (!other) return false;
    const auto theirs = InputSourceID::language(other->targetSourceID);
    return theirs && oracle.opinion(other->word, *theirs) == true;
  };
  const bool alternativeKnown = knownThere(correction.alternative);
  const bool otherLanguageKnown = knownThere(correction.otherLanguage);
  if (!alternativeKnown && !otherLanguageKnown) return std::nullopt;
  // The chosen word is known nowhere: no language's lexicon knows it, and one at least says so.
  bool knownNot = false;
  for (const LanguageTag language : {LanguageTag::uk, LanguageTag::ru, LanguageTag::en}) {
    const auto known = oracle.opinion(chosen, language);
    if (known == true) return std::nullopt;
    knownNot = knownNot || known == false;
  }
  if (!knownNot) return std::nullopt;
  // The next best layout's reading first; else the same keys in the other of Ukrainian and
  // Russian ("обрызано", no word, typed on the keys of "обрізано").
  return alternativeKnown ? correction.inAlternative() : correction.inOtherLanguage();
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

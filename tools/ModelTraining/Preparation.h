#pragma once
// Turns a raw frequency list into the weighted words one language model is trained on.

#include <cstddef>
#include <string>
#include <vector>

#include "LayoutCore/LanguageTag.h"
#include "ModelTraining/Corpus.h"
#include "ModelTraining/Lexicon.h"

namespace morvelt::modeltools {

struct PreparationOptions {
  // Words of the list that this lexicon does not know are dropped (no cleaning when null).
  const WordLexicon* lexicon = nullptr;
  // Word forms added to the list, each with the same weight, together `formsShare` times the
  // mass of the cleaned list (none when null or when the share is 0).
  const std::vector<std::string>* forms = nullptr;
  double formsShare = 0;
};

struct PreparationStats {
  std::size_t listEntries = 0;
  double listMass = 0;
  std::size_t foreignEntries = 0;  // not written in the language's alphabet
  double foreignMass = 0;
  std::size_t unknownEntries = 0;  // in the alphabet, but unknown to the lexicon
  double unknownMass = 0;
  std::size_t keptEntries = 0;
  double keptMass = 0;
  std::size_t formEntries = 0;  // distinct forms added
  double formMass = 0;
  std::size_t words = 0;  // distinct words trained on
};

struct PreparedCorpus {
  layout::LanguageTag language = layout::LanguageTag::en;
  std::vector<WeightedWord> words;  // normalised, distinct, in ascending order
  PreparationStats stats;
};

// Normalises every word, keeps the words that belong to the language and that the lexicon
// knows, adds the word forms, and merges equal words by adding their weights.
PreparedCorpus prepare(layout::LanguageTag language, const std::vector<WeightedWord>& list,
                       const PreparationOptions& options = {});

}  // namespace morvelt::modeltools

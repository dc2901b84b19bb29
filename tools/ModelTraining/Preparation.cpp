/*
 * Filters a frequency list down to the known words of one language and merges equal ones into a
 * sorted list. The alphabet is tested before the lexicon, and each entry lands in just one of the
 * foreign, unknown and kept counts.
 */
#include "ModelTraining/Preparation.h"

#include <map>
#include <set>

namespace morvelt::modeltools {

PreparedCorpus prepare(layout::LanguageTag language, const std::vector<WeightedWord>& list,
                       const PreparationOptions& options) {
  PreparedCorpus result;
  result.language = language;
  PreparationStats& stats = result.stats;
  std::map<std::string, double, std::less<>> merged;

  for (const auto& entry : list) {
    ++stats.listEntries;
    stats.listMass += entry.weight;
    std::string word = normalizedWord(entry.word);
    if (!belongsTo(language, word)) {
      ++stats.foreignEntries;
      stats.foreignMass += entry.weight;
      continue;
    }
    if (options.lexicon && !options.lexicon->knows(word)) {
      ++stats.unknownEntries;
      stats.unknownMass += entry.weight;
      continue;
    }
    ++stats.keptEntries;
    stats.keptMass += entry.weight;
    merged[std::move(word)] += entry.weight;
  }

  if (options.forms && options.formsShare > 0) {
    std::set<std::string, std::less<>> forms;
    for (const auto& form : *options.forms) {
      std::string word = normalizedWord(form);
      if (belongsTo(language, word)) forms.insert(std::move(word));
    }
    // Without this test an empty set would lead to a division by zero below.
    if (!forms.empty()) {
      stats.formEntries = forms.size();
      // With a kept mass of 1000 and a share of 0.2, the forms get 200 together, so 50 forms get 4
      // each. A form already on the list has its 4 added to its weight there.
      stats.formMass = options.formsShare * stats.keptMass;
      const double each = stats.formMass / static_cast<double>(forms.size());
      for (const auto& word : forms) merged[word] += each;
    }
  }

  result.words.reserve(merged.size());
  for (auto& [word, weight] : merged) result.words.push_back({word, weight});
  stats.words = result.words.size();
  return result;
}

}  // namespace morvelt::modeltools

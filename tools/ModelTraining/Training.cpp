/*
 * Trains a model on weighted words, thins its trigrams to whole counts, then sends it through the
 * encoder and decoder in memory; an error from either is returned to the caller.
 */
#include "ModelTraining/Training.h"

#include <cmath>
#include <unordered_set>

#include "Platform/Base/Unicode.h"

namespace morvelt::modeltools {

Result<layout::NGramModel, layout::ModelLoadError> trainModel(const PreparedCorpus& corpus) {
  layout::NGramTrainer trainer(corpus.language);
  for (const auto& entry : corpus.words) trainer.add(entry.word, entry.weight);
  const layout::NGramModel weighted = trainer.build();

  layout::NGramModel::CountMap trigrams;
  std::unordered_set<std::string_view> alphabet;
  for (const auto& [key, count] : weighted.trigrams()) {
    const double whole = std::round(count);
    // std::round takes halves away from zero, so a count of 0.5 becomes 1 and stays, while 0.4
    // becomes 0 and is dropped.
    if (whole < 1) continue;
    const auto [it, inserted] = trigrams.emplace(key, whole);
    for (std::string_view character : unicode::graphemes(it->first)) {
      // Word boundary markers occur in trigram keys but are not letters, so counting them would
      // inflate the alphabet.
      if (character != layout::NGramModel::wordStartMarker && character != layout::NGramModel::wordEndMarker) {
        alphabet.insert(character);
      }
    }
  }
  // Taken before trigrams is moved from, since the set holds views rather than copies. With no
  // characters kept the size is still 1, not 0.
  const double alphabetSize = alphabet.size() > 1 ? static_cast<double>(alphabet.size()) : 1.0;

  // The file writer and reader turn the whole counts into exactly the model that ships.
  layout::NGramModelSet set;
  set.models.emplace(corpus.language, layout::NGramModel(std::move(trigrams), {}, alphabetSize, corpus.language));
  auto bytes = set.encoded();
  if (!bytes.ok()) return fail(bytes.error());
  auto decoded = layout::NGramModelSet::decode(std::span<const std::uint8_t>(*bytes));
  if (!decoded.ok()) return fail(decoded.error());
  return decoded->models.at(corpus.language);
}

}  // namespace morvelt::modeltools

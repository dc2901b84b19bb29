#pragma once
// Trains one language's model from prepared, weighted words with the engine's trainer.

#include <string>

#include "LayoutCore/NGramModel.h"
#include "LayoutCore/NGramModelSet.h"
#include "ModelTraining/Preparation.h"
#include "Platform/Base/Result.h"

namespace morvelt::modeltools {

// Counts every word its weight, then rounds each trigram count to the nearest whole number
// (the model file holds whole counts) and drops the trigrams that round to nothing. The
// model comes back as the file reader rebuilds it: contexts are the sums of their
// trigrams and the alphabet is the characters of the kept trigrams.
Result<layout::NGramModel, layout::ModelLoadError> trainModel(const PreparedCorpus& corpus);

}  // namespace morvelt::modeltools

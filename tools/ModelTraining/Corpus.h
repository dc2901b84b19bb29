#pragma once
// Word lists that the language models are trained on: reading them, normalising their
// words and keeping each list to its own language.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/LanguageTag.h"
#include "Platform/Base/Result.h"

namespace morvelt::modeltools {

// A word and how much it counts in training (its corpus frequency, or a share of one).
struct WeightedWord {
  std::string word;
  double weight = 0;

  friend bool operator==(const WeightedWord&, const WeightedWord&) = default;
};

struct CorpusError {
  std::filesystem::path path;
  std::size_t line = 0;  // 0 when the failure is not about one line
  std::string message;

  [[nodiscard]] std::string describe() const;
};

// A frequency list: one "word count" pair a line (the count is a whole number after the
// last blank). Blank lines are skipped; anything else that is not such a pair is an error.
Result<std::vector<WeightedWord>, CorpusError> readFrequencyList(const std::filesystem::path& path);

// A plain word list: one word a line; blank lines are skipped.
Result<std::vector<std::string>, CorpusError> readWordList(const std::filesystem::path& path);

// The form a word is compared and trained in: NFC, full lower case, every apostrophe
// variant written as U+02BC (the Ukrainian apostrophe).
std::string normalizedWord(std::string_view word);

// Whether a normalised word is a plain word of the language: only letters of that
// language's alphabet, with hyphens between letters, and for English and Ukrainian
// apostrophes between letters. Russian words never hold і, ї, є or ґ, Ukrainian words
// never ы, э, ъ or ё, and no word mixes Latin and Cyrillic letters.
bool belongsTo(layout::LanguageTag language, std::string_view word);

}  // namespace morvelt::modeltools

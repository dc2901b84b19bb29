#pragma once
// Word-form lexicons that decide which words of a noisy frequency list are real words of
// its language.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ModelTraining/Corpus.h"

class Hunspell;

namespace morvelt::modeltools {

class WordLexicon {
 public:
  virtual ~WordLexicon() = default;
  // Whether the normalised word (see normalizedWord) is a known word form.
  [[nodiscard]] virtual bool knows(std::string_view word) const = 0;
};

// A fixed set of word forms, compared in their normalised form.
class WordSetLexicon final : public WordLexicon {
 public:
  explicit WordSetLexicon(const std::vector<std::string>& forms);
  [[nodiscard]] bool knows(std::string_view word) const override;
  [[nodiscard]] std::size_t size() const noexcept { return forms_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> forms_;
};

// A Hunspell dictionary (UTF-8): knows a word when Hunspell accepts it as written or with
// its first letter capitalised (the lists are lower-case, names are not).
class HunspellLexicon final : public WordLexicon {
 public:
  // `base` names the pair <base>.aff and <base>.dic.
  static Result<std::unique_ptr<HunspellLexicon>, CorpusError> open(const std::filesystem::path& base);
  ~HunspellLexicon() override;
  [[nodiscard]] bool knows(std::string_view word) const override;

 private:
  explicit HunspellLexicon(std::unique_ptr<Hunspell> engine);
  std::unique_ptr<Hunspell> engine_;
};

}  // namespace morvelt::modeltools

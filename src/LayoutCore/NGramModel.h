#pragma once
// A character-trigram model of one language: how plausible a text is in that language.
// Immutable after construction; copies share the counts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

class NGramModel {
 public:
  // Counts keyed by texts of characters (trigrams of three, contexts of two).
  using CountMap = std::unordered_map<std::string, double, StringHash, std::equal_to<>>;

  struct Shape {
    std::int64_t trigramCount = 0;
    std::int64_t contextCount = 0;
    std::int64_t alphabetSize = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };

  // Added to every trigram count; k times the alphabet size is added to every context count.
  static constexpr double smoothing = 0.05;
  // Two U+0002 before every word, one U+0003 after it.
  static constexpr std::string_view wordStartMarker = "\x02";
  static constexpr std::string_view wordEndMarker = "\x03";

  // An empty model: no counts, alphabet size 1, no language.
  NGramModel();
  NGramModel(CountMap trigrams, CountMap contexts, double alphabetSize, std::optional<LanguageTag> language);

  [[nodiscard]] const CountMap& trigrams() const noexcept { return data_->trigrams; }
  [[nodiscard]] const CountMap& contexts() const noexcept { return data_->contexts; }
  [[nodiscard]] double alphabetSize() const noexcept { return data_->alphabetSize; }
  [[nodiscard]] std::optional<LanguageTag> language() const noexcept { return data_->language; }

  // The words of a text: lower-cased, apostrophes unified to U+02BC, split at every
  // character that is neither a letter nor U+02BC; each word as its characters.
  [[nodiscard]] static std::vector<std::vector<std::string>> words(std::string_view text);

  // Mean natural-log probability per trigram over all words of the text (closer to 0 is
  // more plausible), or nothing when the text has no word.
  [[nodiscard]] std::optional<double> score(std::string_view text) const;
  // -ln(alphabetSize): the log-probability of a trigram whose context was never seen.
  [[nodiscard]] double floor() const noexcept;
  [[nodiscard]] Shape shape() const noexcept;

  // A model of the words of a text.
  [[nodiscard]] static NGramModel train(std::string_view text, std::optional<LanguageTag> language);

  friend bool operator==(const NGramModel& a, const NGramModel& b);

 private:
  // Counts of keys whose characters are single scalars, packed 21 bits per scalar into one
  // word, in an open-addressing table: the scoring path for ordinary words, which spares
  // hashing and comparing strings. Keys with longer characters stay in the maps alone.
  class PackedCounts {
   public:
    static constexpr std::uint64_t empty = ~std::uint64_t{0};
    void build(const CountMap& counts, std::size_t characters);
    [[nodiscard]] const double* find(std::uint64_t key) const noexcept;

   private:
    std::vector<std::uint64_t> keys_;
    std::vector<double> values_;
    std::uint64_t mask_ = 0;
  };

  struct Data {
    CountMap trigrams;
    CountMap contexts;
    double alphabetSize = 1;
    std::optional<LanguageTag> language;
    PackedCounts packedTrigrams;
    PackedCounts packedContexts;
  };
  static std::shared_ptr<const Data> makeData(CountMap trigrams, CountMap contexts, double alphabetSize,
                                              std::optional<LanguageTag> language);
  std::shared_ptr<const Data> data_;
};

// Builds a model from words and texts fed one at a time, each with a weight: a word fed
// with count n counts as if it had occurred n times. The way a training tool makes models
// from frequency lists as well as from running text.
class NGramTrainer {
 public:
  explicit NGramTrainer(std::optional<LanguageTag> language = std::nullopt) : language_(language) {}

  // Counts every word of the text (split as `NGramModel::words` splits it) `count` times.
  void add(std::string_view text, double count = 1);
  // The model of everything fed so far; the trainer can go on counting afterwards.
  [[nodiscard]] NGramModel build() const;

  [[nodiscard]] std::size_t trigramCount() const noexcept { return trigrams_.size(); }

 private:
  std::optional<LanguageTag> language_;
  NGramModel::CountMap trigrams_;
  NGramModel::CountMap contexts_;
  std::unordered_set<std::string, StringHash, std::equal_to<>> alphabet_;
};

}  // namespace morvelt::layout

/*
 * Scores how plausible a text is from counts of character trigrams, and builds those counts from
 * text. Training and scoring run text through the same preparation and the same word walk, so a
 * scored trigram is spelled exactly as it was counted. The trainer collects counts in string-keyed
 * maps; constructing a model moves them into shared immutable data and derives packed integer
 * tables from them. Scoring reads the packed tables when all three characters are single scalars
 * and the string maps otherwise, so both must hold the same counts.
 */
#include "LayoutCore/NGramModel.h"

#include <cmath>

#include "LayoutCore/Apostrophe.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

constexpr std::string_view kModifierApostrophe = "\u02BC";

// Lower-cased, apostrophes unified, composed: the form in which texts meet the counts.
std::string prepare(std::string_view text) {
  // Composition runs last, so that anything the two earlier steps leave decomposed still ends in
  // the form the counts use.
  std::string lower = unicode::lowercased(text);
  if (Apostrophe::needsNormalising(lower)) lower = Apostrophe::normalise(lower);
  if (!unicode::isNFC(lower)) lower = unicode::nfc(lower);
  return lower;
}

bool isWordCharacter(std::string_view character) noexcept {
  return unicode::isLetter(character) || character == kModifierApostrophe;
}

// Calls visit(a, b, c) for every trigram of every marked word of a prepared text, and
// begin() / end() around every word's characters.
template <class Trigram, class Character>
void walkWords(std::string_view prepared, Trigram&& trigram, Character&& character) {
  // The word "ab" yields (start, start, a), (start, a, b) and (a, b, end): one trigram more than
  // it has characters. The views point into the prepared text or the static markers, so that text
  // must outlive the walk.
  const std::string_view start = NGramModel::wordStartMarker;
  const std::string_view end = NGramModel::wordEndMarker;
  bool inWord = false;
  std::string_view p2 = start;
  std::string_view p1 = start;
  unicode::forEachGrapheme(prepared, [&](std::string_view c) {
    if (isWordCharacter(c)) {
      if (!inWord) {
        inWord = true;
        p2 = start;
        p1 = start;
      }
      character(c);
      trigram(p2, p1, c);
      p2 = p1;
      p1 = c;
    } else if (inWord) {
      trigram(p2, p1, end);
      inWord = false;
    }
    return true;
  });
  // A word that runs to the end of the text meets no separator, so its closing trigram is issued
  // here.
  if (inWord) trigram(p2, p1, end);
}

void addCount(NGramModel::CountMap& map, std::string_view key, double count) {
  if (const auto it = map.find(key); it != map.end()) {
    it->second += count;
  } else {
    map.emplace(std::string(key), count);
  }
}

// The scalar of a character that is exactly one scalar.
std::optional<char32_t> singleScalar(std::string_view character) noexcept {
  if (character.empty()) return std::nullopt;
  std::size_t end = 0;
  const char32_t c = unicode::decodeNext(character, end);
  if (end != character.size()) return std::nullopt;
  return c;
}

// A scalar is at most 0x10FFFF and fits in 21 bits, so three fill 63 bits and no key can equal the
// all-ones empty mark.
constexpr std::uint64_t pack(std::uint64_t key, char32_t scalar) noexcept { return (key << 21) | scalar; }

// The packed key of a text made of exactly `characters` characters of one scalar each.
std::optional<std::uint64_t> packedKey(std::string_view text, std::size_t characters) {
  std::uint64_t key = 0;
  std::size_t scalars = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (++scalars > characters) return std::nullopt;
    key = pack(key, unicode::decodeNext(text, pos));
  }
  // The scalar count alone would accept a base letter with a combining mark as two characters; the
  // grapheme count rules that out.
  if (scalars != characters || unicode::graphemeCount(text) != characters) return std::nullopt;
  return key;
}

// The low bits of the product depend only on the low bits of the key, so they are shifted out
// before masking. The mask works because the capacity is a power of two.
std::uint64_t slotOf(std::uint64_t key, std::uint64_t mask) noexcept {
  return ((key * 0x9E3779B97F4A7C15ULL) >> 17) & mask;
}

}  // namespace

void NGramModel::PackedCounts::build(const CountMap& counts, std::size_t characters) {
  // A load of at most two thirds keeps probe runs short.
  std::size_t capacity = 16;
  while (capacity * 2 < counts.size() * 3) capacity *= 2;
  keys_.assign(capacity, empty);
  values_.assign(capacity, 0.0);
  mask_ = capacity - 1;
  for (const auto& [text, count] : counts) {
    const auto key = packedKey(text, characters);
    // Keys holding a multi-scalar character are left out here and found through the maps.
    if (!key) continue;
    std::uint64_t slot = slotOf(*key, mask_);
    while (keys_[slot] != empty) slot = (slot + 1) & mask_;
    keys_[slot] = *key;
    values_[slot] = count;
  }
}

const double* NGramModel::PackedCounts::find(std::uint64_t key) const noexcept {
  if (keys_.empty()) return nullptr;
  // The load limit leaves at least a third of the slots empty, so a probe for an absent key always
  // ends.
  for (std::uint64_t slot = slotOf(key, mask_);; slot = (slot + 1) & mask_) {
    if (keys_[slot] == key) return &values_[slot];
    if (keys_[slot] == empty) return nullptr;
  }
}

std::shared_ptr<const NGramModel::Data> NGramModel::makeData(CountMap trigrams, CountMap contexts, double alphabetSize,
                                                             std::optional<LanguageTag> language) {
  auto data = std::make_shared<Data>();
  data->trigrams = std::move(trigrams);
  data->contexts = std::move(contexts);
  data->alphabetSize = alphabetSize;
  data->language = language;
  data->packedTrigrams.build(data->trigrams, 3);
  data->packedContexts.build(data->contexts, 2);
  return data;
}

NGramModel::NGramModel() : data_(makeData({}, {}, 1, std::nullopt)) {}

NGramModel::NGramModel(CountMap trigrams, CountMap contexts, double alphabetSize, std::optional<LanguageTag> language)
    : data_(makeData(std::move(trigrams), std::move(contexts), alphabetSize, language)) {}

bool operator==(const NGramModel& a, const NGramModel& b) {
  // Copies share their data, so the pointer test settles them without comparing maps.
  if (a.data_ == b.data_) return true;
  const auto& x = *a.data_;
  const auto& y = *b.data_;
  return x.alphabetSize == y.alphabetSize && x.language == y.language && x.trigrams == y.trigrams &&
         x.contexts == y.contexts;
}

std::vector<std::vector<std::string>> NGramModel::words(std::string_view text) {
  const std::string prepared = prepare(text);
  std::vector<std::vector<std::string>> out;
  bool inWord = false;
  unicode::forEachGrapheme(prepared, [&](std::string_view c) {
    if (isWordCharacter(c)) {
      if (!inWord) out.emplace_back();
      inWord = true;
      out.back().emplace_back(c);
    } else {
      inWord = false;
    }
    return true;
  });
  return out;
}

std::optional<double> NGramModel::score(std::string_view text) const {
  const std::string prepared = prepare(text);
  const Data& d = *data_;
  const double contextSmoothing = smoothing * d.alphabetSize;
  double sum = 0;
  std::size_t count = 0;
  std::string key;
  walkWords(
      prepared,
      [&](std::string_view a, std::string_view b, std::string_view c) {
        double trigramCount = 0;
        double contextCount = 0;
        const auto sa = singleScalar(a);
        const auto sb = singleScalar(b);
        const auto sc = singleScalar(c);
        if (sa && sb && sc) {
          const std::uint64_t context = pack(pack(0, *sa), *sb);
          if (const double* n = d.packedTrigrams.find(pack(context, *sc))) trigramCount = *n;
          if (const double* n = d.packedContexts.find(context)) contextCount = *n;
        } else {
          key.assign(a);
          key.append(b);
          const std::size_t contextLength = key.size();
          key.append(c);
          if (const auto tri = d.trigrams.find(std::string_view(key)); tri != d.trigrams.end())
            trigramCount = tri->second;
          const auto ctx = d.contexts.find(std::string_view(key).substr(0, contextLength));
          if (ctx != d.contexts.end()) contextCount = ctx->second;
        }
        // With an unseen context this is log(0.05 / (0.05 * alphabet size)), which equals the
        // floor: about -3.47 for 32 characters. An unseen trigram in a context that was counted
        // falls below it.
        sum += std::log((trigramCount + smoothing) / (contextCount + contextSmoothing));
        ++count;
      },
      [](std::string_view) {});
  // No word means no trigram, and the division below would have a zero divisor.
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

double NGramModel::floor() const noexcept { return -std::log(data_->alphabetSize); }

NGramModel::Shape NGramModel::shape() const noexcept {
  return Shape{static_cast<std::int64_t>(data_->trigrams.size()), static_cast<std::int64_t>(data_->contexts.size()),
               static_cast<std::int64_t>(data_->alphabetSize)};
}

NGramModel NGramModel::train(std::string_view text, std::optional<LanguageTag> language) {
  NGramTrainer trainer(language);
  trainer.add(text);
  return trainer.build();
}

void NGramTrainer::add(std::string_view text, double count) {
  const std::string prepared = prepare(text);
  std::string key;
  walkWords(
      prepared,
      [&](std::string_view a, std::string_view b, std::string_view c) {
        key.assign(a);
        key.append(b);
        // The context is counted once per trigram, so its total equals the sum over the trigrams
        // that begin with it. Decoding a model file rebuilds contexts on that same rule.
        addCount(contexts_, key, count);
        key.append(c);
        addCount(trigrams_, key, count);
      },
      [&](std::string_view c) {
        if (!alphabet_.contains(c)) alphabet_.emplace(c);
      });
}

NGramModel NGramTrainer::build() const {
  // An empty alphabet counts as one character, which keeps the floor's logarithm finite.
  const double alphabetSize = alphabet_.size() > 1 ? static_cast<double>(alphabet_.size()) : 1.0;
  // The maps are copied, so later calls to add leave this model unchanged.
  return NGramModel(trigrams_, contexts_, alphabetSize, language_);
}

}  // namespace morvelt::layout

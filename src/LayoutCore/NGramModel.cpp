#include "LayoutCore/NGramModel.h"

#include <cmath>

#include "LayoutCore/Apostrophe.h"
#include "Platform/Unicode.h"

namespace morvelt::layout {
namespace {

constexpr std::string_view kModifierApostrophe = "\u02BC";

// Lower-cased, apostrophes unified, composed: the form in which texts meet the counts.
std::string prepare(std::string_view text) {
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
  if (inWord) trigram(p2, p1, end);
}

void addCount(NGramModel::CountMap& map, std::string_view key, double count) {
  if (const auto it = map.find(key); it != map.end()) {
    it->second += count;
  } else {
    map.emplace(std::string(key), count);
  }
}

}  // namespace

NGramModel::NGramModel() : data_(std::make_shared<const Data>()) {}

NGramModel::NGramModel(CountMap trigrams, CountMap contexts, double alphabetSize, std::optional<LanguageTag> language)
    : data_(std::make_shared<const Data>(Data{std::move(trigrams), std::move(contexts), alphabetSize, language})) {}

bool operator==(const NGramModel& a, const NGramModel& b) {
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
  key.reserve(32);
  walkWords(
      prepared,
      [&](std::string_view a, std::string_view b, std::string_view c) {
        key.assign(a);
        key.append(b);
        const std::size_t contextLength = key.size();
        key.append(c);
        const auto tri = d.trigrams.find(std::string_view(key));
        const auto ctx = d.contexts.find(std::string_view(key).substr(0, contextLength));
        const double numerator = (tri == d.trigrams.end() ? 0.0 : tri->second) + smoothing;
        const double denominator = (ctx == d.contexts.end() ? 0.0 : ctx->second) + contextSmoothing;
        sum += std::log(numerator / denominator);
        ++count;
      },
      [](std::string_view) {});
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
        addCount(contexts_, key, count);
        key.append(c);
        addCount(trigrams_, key, count);
      },
      [&](std::string_view c) {
        if (!alphabet_.contains(c)) alphabet_.emplace(c);
      });
}

NGramModel NGramTrainer::build() const {
  const double alphabetSize = alphabet_.size() > 1 ? static_cast<double>(alphabet_.size()) : 1.0;
  return NGramModel(trigrams_, contexts_, alphabetSize, language_);
}

}  // namespace morvelt::layout

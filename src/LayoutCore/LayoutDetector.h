#pragma once
// Decides whether a word was typed in the wrong keyboard layout: renders the word's keys in
// every modelled candidate layout, scores each rendering with its language's trigram model,
// groups equal texts into readings, and accepts the best reading when it is a different,
// guard-passing word that beats what was typed by the margin plus the caller's penalty.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/CharacterSet.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/NGramModel.h"

namespace morvelt::layout {

// One distinct text the keys can mean, with every layout that renders it.
struct Reading {
  struct Variant {
    LayoutTable target;  // the layout that produced the text
    std::string text;    // its rendering, exactly as rendered
  };

  std::string text;    // the best variant's text
  double value = 0;    // the best variant's score
  LayoutTable target;  // the best variant's layout
  // Every layout whose rendering normalises to the same text: higher score first, then
  // layout preference, then identifier.
  std::vector<Variant> group;

  // The first variant whose layout types `language`, or nothing.
  [[nodiscard]] const Variant* variant(LanguageTag language) const noexcept;
};

// The renderings of a word's keys, scored and ordered.
struct Evidence {
  struct Rendering {
    std::string text;
    double score = 0;
    friend bool operator==(const Rendering&, const Rendering&) = default;
  };

  std::string observed;                                // the keys in the active layout: what was typed
  std::vector<Reading> distinct;                       // one per distinct normalised text, best first
  double observedValue = 0;                            // the score of what was typed
  std::shared_ptr<const CharacterSet> wordCharacters;  // the word characters used for this word
  // Every layout rendered and scored, by input-source identifier.
  std::map<std::string, Rendering, std::less<>> renderings;

  // The first reading, or nothing.
  [[nodiscard]] const Reading* best() const noexcept { return distinct.empty() ? nullptr : &distinct.front(); }
  // The reading whose normalised text is the normalised typed text, or nothing.
  [[nodiscard]] const Reading* observedReading() const;
  [[nodiscard]] double delta(const Reading& reading) const noexcept { return reading.value - observedValue; }
  // The best reading's delta, or nothing.
  [[nodiscard]] std::optional<double> delta() const noexcept;
};

// The outcome of `detect`: correct to a layout's text, or leave the word.
struct Detection {
  struct Correct {
    LayoutTable target;
    std::string text;
    double delta = 0;
    friend bool operator==(const Correct&, const Correct&) = default;
  };
  std::optional<Correct> correct;  // nothing: leave

  [[nodiscard]] static Detection leave() { return {}; }
  [[nodiscard]] bool isLeave() const noexcept { return !correct.has_value(); }
  friend bool operator==(const Detection&, const Detection&) = default;
};

struct LayoutDetector {
  // How much higher (mean log-probability per trigram) a reading must score than the typed text.
  double margin = CorrectionPolicy::production.margin;
  // The minimum word length and extra word characters used when judging a reading.
  GuardList guards;
  std::map<LanguageTag, NGramModel> models;

  LayoutDetector() = default;
  LayoutDetector(std::map<LanguageTag, NGramModel> languageModels, double requiredMargin, GuardList guardList)
      : margin(requiredMargin), guards(std::move(guardList)), models(std::move(languageModels)) {}
  // The level's margin, and guards of its minimum length with no extra word characters.
  LayoutDetector(std::map<LanguageTag, NGramModel> languageModels, const AggressivenessLevel& level);

  // Nothing when the keys are no word to correct: they have no text in the active layout,
  // the shape guards reject the typed text (with `shapeGuarded`), or no reading is the typed
  // text and the active layout has no modelled language. `wordCharacters` (when given) is
  // the corrector's precomputed `wordCharacters(layouts)`.
  [[nodiscard]] std::optional<Evidence> evidence(std::span<const KeyStroke> keys, const LayoutTable& active,
                                                 std::span<const LayoutTable> candidates,
                                                 const CharacterSet* wordCharacters, bool shapeGuarded) const;
  // The same with the word characters shared with every evidence made, not copied into each.
  [[nodiscard]] std::optional<Evidence> evidence(std::span<const KeyStroke> keys, const LayoutTable& active,
                                                 std::span<const LayoutTable> candidates,
                                                 std::shared_ptr<const CharacterSet> wordCharacters,
                                                 bool shapeGuarded) const;

  // Non-letters that type a letter in another of the layouts, such as the US semicolon key.
  [[nodiscard]] static CharacterSet wordCharacters(std::span<const LayoutTable> layouts);

  // Reading order: higher value, then text, then layout preference, then identifier.
  [[nodiscard]] static bool ordered(const Reading& a, const Reading& b);

  // Whether the reading may replace what was typed, apart from the score test.
  [[nodiscard]] bool acceptableIgnoringMargin(const Reading& reading, const Evidence& evidence) const;
  // ...and margin <= value - observedValue - penalty (inclusive).
  [[nodiscard]] bool acceptable(const Reading& reading, const Evidence& evidence, double penalty) const;
  // The best reading when it is acceptable with the penalty; a lower reading is never chosen.
  [[nodiscard]] std::optional<Reading> decision(const Evidence& evidence, double penalty) const;
  // Evidence with the shape guard on, then the best reading without a penalty.
  [[nodiscard]] Detection detect(std::span<const KeyStroke> keys, const LayoutTable& active,
                                 std::span<const LayoutTable> candidates) const;

  // The form in which texts are compared: apostrophes unified, composed.
  [[nodiscard]] static std::string normalised(std::string_view text);
};

}  // namespace morvelt::layout

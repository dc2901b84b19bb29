#pragma once
// Measures language models the way the layout detector uses them, on running text the
// trainer never saw: how many words typed in the other script's layout are restored, and
// how many correctly typed words would be changed.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::modeltools {

// The words of running text in one language as a user types them between blanks: each
// blank-separated piece without the punctuation around it, kept when it is a plain word of
// the language (see belongsTo; case is kept). Pieces holding digits, other scripts or
// inner punctuation are no words.
std::vector<std::string> runningWords(std::string_view text, layout::LanguageTag language);

// The layout of `pool` with the identifier `id`; throws std::invalid_argument when none has it.
const layout::LayoutTable& tableOf(std::span<const layout::LayoutTable> pool, std::string_view id);

// The layout's own apostrophe key: the first of the apostrophe variants the layout types
// unshifted, else shifted; nothing when it types none.
std::optional<layout::KeyStroke> apostropheKey(const layout::LayoutTable& table);

// The keys that type a word in a layout. An apostrophe is typed with the layout's own
// apostrophe key (the first of the apostrophe variants the layout types unshifted, else
// shifted), whichever variant the text uses.
std::optional<std::vector<layout::KeyStroke>> typedKeys(std::string_view word, const layout::LayoutTable& table);

// What the detector does with one typed word.
struct Outcome {
  enum class Kind : std::uint8_t {
    untypable,  // the word has no keys in its own layout
    guarded,    // no evidence, or the best reading may not replace the typed text
    kept,       // the best reading is the typed text
    candidate,  // the best reading is another text (`text`, ahead by `delta`)
  };
  Kind kind = Kind::untypable;
  std::string observed;  // the keys rendered in the active layout
  std::string text;
  double delta = 0;
};

// The keys of `word` typed in `home` (its own layout), read with `active` as the active layout.
Outcome judge(const layout::LayoutDetector& detector, std::string_view word, const layout::LayoutTable& home,
              const layout::LayoutTable& active, std::span<const layout::LayoutTable> candidates,
              const layout::CharacterSet& wordCharacters);

// Counts over the running words of one trial (a language typed in one active layout).
struct Tally {
  std::size_t words = 0;      // running words with keys in their own layout
  std::size_t unchanged = 0;  // the active layout renders the word as it is (nothing to restore)
  // Words the shape guards keep out of correction whatever the models say (too short,
  // acronyms, ...): judged on the word itself with the detector's guards.
  std::size_t guarded = 0;
  // Per margin: words corrected back to themselves, and words corrected to another text.
  std::map<double, std::size_t> restored;
  std::map<double, std::size_t> miscorrected;
};

struct Trial {
  layout::LanguageTag language = layout::LanguageTag::en;
  std::string home;    // the word's own layout
  std::string active;  // the layout it is typed in
  [[nodiscard]] bool typedRight() const { return home == active; }
  [[nodiscard]] std::string name() const;
};

struct TrialResult {
  Trial trial;
  Tally tally;
  // The most frequent failures that the guards do not explain (words not restored, or
  // correctly typed words changed), with how often they occur and what the detector made of them.
  struct Example {
    std::string word;
    std::size_t occurrences = 0;
    std::string outcome;
  };
  std::vector<Example> examples;
};

// Runs a trial over a text's words; `margins` are the correction margins to count at
// (ascending), `exampleCount` how many failures to keep, judged at `exampleMargin`.
TrialResult runTrial(const layout::LayoutDetector& detector, const Trial& trial, const std::vector<std::string>& words,
                     std::span<const layout::LayoutTable> pool, const std::vector<double>& margins,
                     std::size_t exampleCount, double exampleMargin);

}  // namespace morvelt::modeltools

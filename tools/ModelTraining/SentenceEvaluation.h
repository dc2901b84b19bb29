#pragma once
// Measures layout correction the way users live with it: whole lines of running text typed
// with the wrong layout active and corrected by the selection corrector (as the correct hot
// key corrects a selection), or typed key by key into the live corrector (as the live path
// corrects each word at the space after it), judged per word; and correctly typed lines,
// where every edit is a false correction.

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrector.h"
#include "LayoutCore/StreamCorrector.h"
#include "ModelTraining/Evaluation.h"

namespace morvelt::modeltools {

// The lines of running text worth correcting: every line that holds a letter, without its
// leading and trailing blanks.
std::vector<std::string> runningLines(std::string_view text);

// A line as typed with `active` active by someone who meant it in `home`: every character
// typed on its key in `home` (an apostrophe on the layout's own apostrophe key) and read in
// `active`. A blank-separated piece holding a letter that `home` has no key for (a Latin
// word or address in a Cyrillic line) was typed in another layout and stays as it is, and
// so do other characters `home` has no key for.
std::string typedLine(std::string_view line, const layout::LayoutTable& home, const layout::LayoutTable& active);

// The corrector of the correct hot key at the production level, with the console's guards
// (minimum length 2) and no learned exceptions; without a lexicon no lexicon veto, with one the
// balanced level's veto, as the application has once its spelling dictionaries are loaded.
layout::SelectionCorrector sentenceCorrector(const layout::NGramModelSet& models,
                                             std::vector<layout::LayoutTable> layouts,
                                             std::shared_ptr<const layout::LexiconOracle> lexicon = nullptr);

// Why a word of a line typed in the wrong layout did not come back.
enum class SentenceFailure : std::uint8_t {
  guardedSpan,     // its blank-separated piece is no plain text (digits, a path, an address, ...)
  shortWord,       // two or three letters
  punctuationKey,  // one of its letters is typed on a key that gives a non-letter in the active layout
  acronymOrMixed,  // its typed form is refused by the word guards (capitals, mixed scripts, ...)
  other,
};
std::string_view name(SentenceFailure failure) noexcept;

struct SentenceTally {
  std::size_t lines = 0;                            // lines with at least one judged word
  std::size_t linesRestored = 0;                    // lines whose corrected text equals the line (apostrophes unified)
  std::size_t linesChanged = 0;                     // lines the corrector changed at all
  std::size_t words = 0;                            // words of two or more letters
  std::size_t differing = 0;                        // of them, typed differently in the active layout
  std::size_t restored = 0;                         // differing words that came back as they were
  std::size_t spoiled = 0;                          // words typed as they were that the corrector changed
  std::size_t edits = 0;                            // every edit the corrector made
  std::size_t singles = 0;                          // one-letter words typed differently in the active layout
  std::size_t singlesRestored = 0;                  // of them, those that came back as they were
  std::map<SentenceFailure, std::size_t> failures;  // differing words not restored, by kind
};

// How one judged word of a line came back.
struct WordOutcome {
  std::size_t line = 0;  // the line's index among the lines judged
  std::string word;      // as meant
  std::string typed;     // its piece as typed
  std::string became;    // its piece as the corrector left it
  bool differing = false;
  bool back = false;  // it reads as meant
};

struct SentenceResult {
  Trial trial;
  SentenceTally tally;
  // The most frequent words not restored (or, typed right, changed), with what they became.
  std::vector<TrialResult::Example> examples;
  // Every judged word in the order of the lines, when asked for: the same words in the same
  // order for every corrector run on the same lines.
  std::vector<WordOutcome> outcomes;
};

// Corrects every line typed in the trial's active layout and judges its words.
// With `outcomes`, the result keeps every judged word's outcome.
SentenceResult runSentenceTrial(const layout::SelectionCorrector& corrector, const Trial& trial,
                                std::span<const std::string> lines, std::span<const layout::LayoutTable> pool,
                                std::size_t exampleCount, bool outcomes = false);

// The live corrector at the production level with the console's guards (minimum length 2),
// committing on blanks, with no learned exceptions.
layout::StreamCorrector liveCorrector(const layout::NGramModelSet& models, std::vector<layout::LayoutTable> layouts);

// Types a line key by key into the live corrector, as someone who meant it in `home` types it
// with `active` on (a piece with a letter `home` has no key for in a layout that has keys for
// all its letters), applying each correction where it lands, and closes the last word with a
// space as the next word would; returns the text the field then holds (without that space)
// and adds the corrections made to `corrections`. The keys of each word reach the corrector
// at the blank after it, as the live session replays the tap's buffer; a character that no key
// of the layout types comes through a modified key, which drops the keys typed before it in
// its word and leaves the word after it to be corrected on its own. With a lexicon, a
// correction the balanced level's lexicon veto refuses is not applied, as in the application.
std::string typeLive(layout::StreamCorrector& corrector, std::string_view line, const layout::LayoutTable& home,
                     const layout::LayoutTable& active, std::span<const layout::LayoutTable> pool,
                     std::size_t& corrections, const layout::LexiconOracle* lexicon = nullptr);

// Types every line of the trial into a copy of the live corrector (its language memory
// running on from line to line) and judges its words as the sentence trial does; every
// correction counts as one edit.
SentenceResult runLiveTrial(const layout::StreamCorrector& corrector, const Trial& trial,
                            std::span<const std::string> lines, std::span<const layout::LayoutTable> pool,
                            std::size_t exampleCount, const layout::LexiconOracle* lexicon = nullptr,
                            bool outcomes = false);

// A piece of a text and the layout its writer meant it in.
struct Part {
  std::string_view text;
  const layout::LayoutTable* home = nullptr;
};

// The same for a text whose parts were meant in different layouts, typed one after another with
// a blank between them (each part typed as `typeLive` types a line in its own layout).
std::string typeLive(layout::StreamCorrector& corrector, std::span<const Part> parts, const layout::LayoutTable& active,
                     std::span<const layout::LayoutTable> pool, std::size_t& corrections,
                     const layout::LexiconOracle* lexicon = nullptr);

// The sentences of running lines: each line cut after a full stop, question or exclamation mark
// that a blank and a capital follow. Kept are those that begin with a capital, end with such a
// mark and hold `fewest` to `most` blank-separated pieces.
std::vector<std::string> sentencesOf(std::span<const std::string> lines, std::size_t fewest, std::size_t most);

// Texts made of sentences in several languages, one after another (a Ukrainian sentence and a
// Russian one, say), typed in one active layout, each sentence on its own language's keys.
struct MixedTrial {
  std::string name;                      // "uk+ru"
  std::vector<std::vector<Part>> texts;  // each text's sentences, in order
};

// What the texts of a mixed trial came to with one corrector: their words judged as the sentence
// trial judges a line's, and their sentences, each exactly as meant or not.
struct MixedResult {
  SentenceResult words;
  std::size_t sentences = 0;
  std::size_t sentencesRestored = 0;
  // Each text as typed and as it came back, in the order of the trial's texts.
  std::vector<std::pair<std::string, std::string>> texts;
};

// Corrects each text of the trial whole with the selection corrector, and types it into a fresh
// copy of the live corrector, judging the words as the sentence trial does: words typed in
// another layout than meant must come back, those typed as meant must stay. The first result is
// the selection's, the second the live corrector's.
std::pair<MixedResult, MixedResult> runMixedTrial(const layout::SelectionCorrector& selection,
                                                  const layout::StreamCorrector& live, const MixedTrial& trial,
                                                  const layout::LayoutTable& active,
                                                  std::span<const layout::LayoutTable> pool, std::size_t exampleCount,
                                                  const layout::LexiconOracle* lexicon = nullptr);

}  // namespace morvelt::modeltools

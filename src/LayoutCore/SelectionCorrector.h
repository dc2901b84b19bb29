#pragma once
// Converts a stretch of existing text typed in the wrong keyboard layout: the selection, the
// last word before the caret or the line up to the caret. Unlike the live corrector it sees
// many words at once: it groups neighbouring words into runs that were evidently typed
// together, decides one target layout per run from the evidence of all its words, makes the
// Ukrainian and Russian runs of one sentence agree on one language (a Russian sentence after a
// Ukrainian one stays Russian), and retypes the punctuation between the words on the same keys.
//
// `correct` converts what the evidence supports; `force` converts everything that can be
// converted to the one layout that fits the whole text best; `ladder` shows the per-word
// decisions for diagnostics.
//
// A value: nothing changes it after construction and copies are cheap. Calls may run on any
// thread; the only shared state they touch is the exception index, read under its own lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/CharacterSet.h"
#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutCore/SelectionCorrection.h"
#include "LayoutCore/Tokenizer.h"

namespace morvelt::layout {

class SelectionCorrector {
 public:
  // One scored candidate of a word (the word, or the word without some trailing word
  // characters), as the diagnostic ladder shows it.
  struct LadderStep {
    std::string text;
    // The best distinct reading; absent when no layout types the candidate or it has no
    // evidence or no reading.
    std::optional<std::string> best;
    double delta = 0;     // the best reading's value minus the typed text's; 0 without one
    bool chosen = false;  // the candidate the context-margin rule takes (at most one per word)
    friend bool operator==(const LadderStep&, const LadderStep&) = default;
  };
  struct LadderWord {
    std::string word;
    std::vector<LadderStep> steps;
    friend bool operator==(const LadderWord&, const LadderWord&) = default;
  };

  // The most trailing word characters taken off a word to make its shorter candidates ("ghbdsn,"
  // and "ghbdsn"): a word ending in a long run of them is scored as often as one ending in a few.
  static constexpr std::size_t maximumTrimmedCharacters = 8;
  // The fewest letters, as typed, the words of a run must hold for a word typed on punctuation
  // keys alone ("}]" for "Її") to go with it.
  static constexpr std::int64_t minimumRunLettersForMarks = 4;

  // The layouts are put into preference order and the word characters computed from them.
  // No lexicon means the empty lexicon, which knows no word.
  SelectionCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts, double contextMargin,
                     std::shared_ptr<ExceptionIndex> exceptions, LexiconVeto lexiconVeto,
                     std::shared_ptr<const LexiconOracle> lexicon);
  // The level's context margin; with a lexicon the level's veto, without one the veto off.
  SelectionCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts, const AggressivenessLevel& level,
                     std::shared_ptr<ExceptionIndex> exceptions,
                     std::shared_ptr<const LexiconOracle> lexicon = nullptr);

  // Converts what the evidence supports. `active` is the layout the text was typed in;
  // `scope` the front application's bundle identifier, for the user's exceptions.
  [[nodiscard]] SelectionCorrection correct(std::string_view text, const LayoutTable& active,
                                            std::string_view scope) const;
  // Converts everything that can be converted to the layout that fits the whole text best.
  [[nodiscard]] SelectionCorrection force(std::string_view text, const LayoutTable& active,
                                          std::string_view scope) const;
  // Every word's candidates with their best reading and which one the context margin takes.
  // Reads neither the exceptions nor the lexicon.
  [[nodiscard]] std::vector<LadderWord> ladder(std::string_view text, const LayoutTable& active) const;

  [[nodiscard]] const LayoutDetector& detector() const noexcept { return detector_; }
  [[nodiscard]] const std::vector<LayoutTable>& layouts() const noexcept { return layouts_; }
  [[nodiscard]] double contextMargin() const noexcept { return contextMargin_; }
  [[nodiscard]] LexiconVeto lexiconVeto() const noexcept { return lexiconVeto_; }
  [[nodiscard]] const LexiconOracle& lexicon() const noexcept { return *lexicon_; }
  [[nodiscard]] const CharacterSet& wordCharacters() const noexcept { return *wordCharacters_; }
  [[nodiscard]] const std::shared_ptr<ExceptionIndex>& exceptions() const noexcept { return exceptions_; }

 private:
  struct Token;
  using Run = std::vector<Token>;
  struct Keys;

  [[nodiscard]] SelectionCorrection pass(std::string_view text, const LayoutTable& active, std::string_view scope,
                                         bool forced) const;
  [[nodiscard]] std::optional<Token> token(const Span& word, TextRange span, const LayoutTable& active,
                                           bool forced) const;
  [[nodiscard]] std::optional<Keys> keysOf(std::string_view candidate, const LayoutTable& active) const;
  // Whether the characters at the text's edges, typed where the text was typed, are punctuation
  // in some other layout: a word that passes the guards only without them may have them shed.
  [[nodiscard]] bool edgesShed(std::string_view text, const LayoutTable& active) const;
  [[nodiscard]] std::optional<Keys> mixedKeystrokes(std::string_view candidate, const LayoutTable& active) const;
  [[nodiscard]] double penalty(const Run& run, std::string_view scope) const;
  [[nodiscard]] double bias(const Token& token, std::string_view scope) const;
  [[nodiscard]] const LayoutTable* decide(const Run& run, double penalty,
                                          std::optional<LanguageTag> restrictedTo) const;
  // How many of the run's tokens read, in the layout, as words the lexicon knows.
  [[nodiscard]] std::size_t knownWords(const Run& run, const LayoutTable& layout) const;
  [[nodiscard]] const LayoutTable* forcedTarget(const std::vector<Run>& runs) const;
  // The sentence of each span, counted from 0: a span begins a new sentence when the span before
  // it ends one as it will stand (read in the layout its last word goes to: the run's `layouts`
  // entry, or for a run without one the word's own best reading when it beats the margin) and its
  // first word begins with a capital there.
  // A span without a word to correct ends one as typed or read on the keys of the words before it.
  [[nodiscard]] std::vector<std::size_t> sentencesOf(std::string_view text, const std::vector<Span>& spans,
                                                     const std::vector<Run>& runs,
                                                     const std::vector<const LayoutTable*>& layouts,
                                                     std::string_view scope) const;
  [[nodiscard]] bool vetoed(const Token& token, std::string_view replacement) const;
  // Whether a word typed on punctuation keys reads as a word in the layout its run goes to.
  [[nodiscard]] bool readsAsAWord(const Evidence::Rendering& rendering, const LayoutTable& layout) const;
  void decidedEdits(const Run& run, const LayoutTable& target, std::string_view text, std::vector<Edit>& edits,
                    std::vector<Abandoned>& abandoned) const;
  void perTokenEdits(const Run& run, const GuardList& guards, std::string_view scope, std::vector<Edit>& edits,
                     std::vector<Abandoned>& abandoned) const;
  void forcedEdits(const Run& run, const LayoutTable& target, std::string_view text, std::vector<Edit>& edits) const;
  // `leftOut`: the run's words on punctuation keys left as typed, whose spans stay so.
  void punctuationEdits(std::string_view text, const Run& run, const LayoutTable& target, std::vector<Edit>& edits,
                        const std::vector<bool>& leftOut = {}) const;

  LayoutDetector detector_;
  std::vector<LayoutTable> layouts_;
  double contextMargin_ = CorrectionPolicy::production.contextMargin;
  LexiconVeto lexiconVeto_ = LexiconVeto::off;
  std::shared_ptr<const LexiconOracle> lexicon_;
  // Shared with every evidence of its words, never copied into one.
  std::shared_ptr<const CharacterSet> wordCharacters_;
  // Letters whose key types punctuation in another of the layouts ("х", "Ж", "є", "ю").
  CharacterSet edgeLetters_;
  std::shared_ptr<ExceptionIndex> exceptions_;
};

}  // namespace morvelt::layout

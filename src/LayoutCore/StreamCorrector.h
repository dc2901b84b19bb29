#pragma once
// The live corrector: fed the keys of the text being typed one at a time, it collects the
// current word and, when a key closes it (a commit trigger such as a space), decides whether
// the word was typed in the wrong layout. A word that reads as no correction whole is tried
// again without the punctuation keys at its edges, which are then retyped in the layout the
// word is corrected to ("ghbdsn?" becomes "привіт,"). It keeps the languages of recent words so that a
// text readable in both Ukrainian and Russian follows the language the user writes in.
//
// A plain value without locks: one thread feeds a given corrector at a time. Feeding a key
// that closes no word does no scoring and allocates nothing: the word is held in fixed
// buffers. A word longer than those buffers is no word to correct; it is dropped and the
// corrector waits for the next commit, so it never holds more than one bounded word even
// when no trigger ever closes one.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/CharacterSet.h"
#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

// What the caller tells the corrector about each key.
struct StreamContext {
  // The front application's bundle identifier: the scope of exception look-ups.
  std::optional<std::string_view> bundleID;
  bool secureInputActive = false;
  // The key was posted by a program, not typed.
  bool originWasSynthetic = false;
  // The triggers for this key; absent: the corrector's own.
  std::optional<CommitTriggers> triggers;
};

// A live correction: select `selectLength` characters before the caret and type
// `replacement` in their place.
struct Correction {
  // Words left as typed right before the corrected word, a blank after each, that go with it
  // ("z" before "gj]le" is "я поїду"): `original` and `replacement` begin with them.
  struct Lead {
    std::string original;     // the words as typed, each with the blank after it
    std::string replacement;  // the words corrected, each with the same blank
    double wordMargin = 0;    // the last word's own margin, which `margin` (the pooled gain) may lower
    bool wordAlone = true;    // the last word is a correction on its own, without them
    friend bool operator==(const Lead&, const Lead&) = default;
  };
  // The reading of the keys that scored best, when the language of the words before made another
  // the choice: the text to type instead, its layout, and the corrected word in it.
  struct Alternative {
    std::string replacement;
    std::string targetSourceID;
    std::string word;
    friend bool operator==(const Alternative&, const Alternative&) = default;
  };

  std::int64_t selectLength = 0;  // the typed word plus the trigger character
  std::string replacement;        // the corrected word followed by the trigger character
  std::string original;           // the typed word, without the trigger character
  std::string targetSourceID;     // the layout the word is corrected to
  double margin = 0;              // corrected reading's score minus the typed text's (no penalty); for a word
                                  // decided with the words before it, the run's pooled gain
  std::optional<Lead> lead;
  std::optional<Alternative> alternative;
  // For a correction to Ukrainian or Russian: the same keys in the other of the two, where they
  // read otherwise, and the language the lexicon placed the sentence's words in so far. The
  // application's lexicon may prefer the first in the sentence's language ("біли" after "Вчера" is
  // "были").
  std::optional<Alternative> otherLanguage = std::nullopt;
  std::optional<LanguageTag> sentenceLanguage = std::nullopt;

  // The replacement without the trigger character: the corrected word.
  [[nodiscard]] std::string_view correctedWord() const;
  // The last word's part of the correction: the words of the lead left as they stand.
  [[nodiscard]] Correction withoutLead() const;
  // The last word's correction alone; nothing when the last word is no correction without the lead.
  [[nodiscard]] std::optional<Correction> lastWord() const;
  // The last word's correction in the layout of its alternative, without the lead; nothing
  // without an alternative.
  [[nodiscard]] std::optional<Correction> inAlternative() const;
  // The same in the layout of the other of Ukrainian and Russian; nothing without one.
  [[nodiscard]] std::optional<Correction> inOtherLanguage() const;
  friend bool operator==(const Correction&, const Correction&) = default;
};

// Why the current word is dropped.
enum class Invalidation : std::uint8_t {
  caretMoved,
  focusChanged,
  layoutChanged,
  chord,
  syntheticInput,
  textReplacedExternally,
  secureInput,
};

inline constexpr std::array<Invalidation, 7> allInvalidations{
    Invalidation::caretMoved, Invalidation::focusChanged,   Invalidation::layoutChanged,
    Invalidation::chord,      Invalidation::syntheticInput, Invalidation::textReplacedExternally,
    Invalidation::secureInput};

[[nodiscard]] std::string_view rawValue(Invalidation reason) noexcept;
[[nodiscard]] std::optional<Invalidation> invalidation(std::string_view raw) noexcept;

class StreamCorrector {
 public:
  static constexpr std::size_t historyLength = 8;
  static constexpr std::uint16_t spaceKeyCode = 49;
  // Return, keypad Enter and Tab change the text's structure and end word tracking.
  static constexpr std::array<std::uint16_t, 3> structuralKeyCodes{36, 76, 48};
  // The longest word held: as many keys as the typed-key buffer keeps, and their text.
  static constexpr std::size_t maximumWordKeys = 64;
  static constexpr std::size_t maximumWordBytes = 512;
  // The most punctuation keys peeled off either edge of a word that reads as no correction
  // whole (quotes, brackets, stops typed in the layout of the text around it).
  static constexpr std::size_t maximumPeeledKeys = 8;
  // The fewest letters of a word peeled only of keys that type the same in the layout it is
  // corrected to: shorter ones are left as typed.
  static constexpr std::size_t minimumLettersPeeledOfNeutralKeys = 4;
  // The most words left as typed, one blank after each, that a word corrected after them takes
  // along ("z gj]le" is "я поїду", "e 2019-ve hjws" "у 2019-му році").
  static constexpr std::size_t maximumWaitingWords = 3;
  // The share of the margin a word longer than a short word must gain alone where it goes along.
  static constexpr double waitingGainShare = 0.5;
  // A word corrected to a text that reads alike in Ukrainian and Russian votes for the language of
  // its best reading only when the models score it there at least this much apart: "году" says
  // nothing of the language, "и" (no Ukrainian word) does. Votes cast for whichever model scores
  // such a word a hair better make the memory of a Russian sentence Ukrainian ("году я и ті").
  static constexpr double alikeVoteGap = 0.1;
  // While a new sentence's own words do not yet clearly lead, the language of the sentences before
  // it decides only between readings that come within this share of the margin: the new sentence
  // may well be in the other language ("ns" after "Я тебе чекала. А" stays "ты", 1.0 ahead of "ті").
  static constexpr double borrowedLanguageShare = 0.5;

  // Triggers: whitespace.
  StreamCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts,
                  std::shared_ptr<ExceptionIndex> exceptions = nullptr);
  // Triggers: the level's commit triggers.
  StreamCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts, const AggressivenessLevel& level,
                  std::shared_ptr<ExceptionIndex> exceptions = nullptr);

  // Feeds one key typed in `layout`; returns the correction of the word this key closes.
  [[nodiscard]] std::optional<Correction> typed(KeyStroke key, const LayoutTable& layout, const StreamContext& context);
  // Drops the current word; its next commit corrects nothing.
  void invalidate(Invalidation reason) noexcept;
  // The user deleted one character backwards.
  void deletedBackward() noexcept;
  // Forgets the languages of recent words.
  void forgetLanguage() noexcept {
    historyCount_ = 0;
    sentenceVotes_ = 0;
    sentenceHeard_ = {};
    lastCorrected_.reset();
  }
  // A word just corrected is known to be in `language` (the spelling lexicon knows it there and
  // not in the other Cyrillic language): one more vote for it, beside the corrector's own, and
  // the language of its sentence where the lexicon's word on the sentence's words leads.
  void heardLanguage(LanguageTag language) noexcept;
  // What is typed next does not follow the last word (a new line, a click, the caret moved): the
  // run of words corrected before does not go on into it.
  void endRun() noexcept {
    run_.reset();
    waiting_.clear();
  }

  // The language most recent words were written in (uk or ru), when one clearly leads. A new
  // sentence chooses its language afresh: its own words speak first, and the words before it
  // only agree with them (nothing for its first word).
  [[nodiscard]] std::optional<LanguageTag> recentLanguage() const noexcept { return memory().language; }
  // Whether the last word committed ended a sentence where it stands in the text: a full stop,
  // question or exclamation mark at its end (closing quotes and brackets after it aside). The
  // word after it begins a new sentence when it begins with a capital.
  [[nodiscard]] bool sentenceEnded() const noexcept { return sentenceEnded_; }
  // The languages of the current sentence's words: the last of `history()`.
  [[nodiscard]] std::size_t sentenceVotes() const noexcept { return sentenceVotes_; }
  // The language the current sentence is in, as far as the lexicon tells: the one it placed more
  // of the sentence's words in (`heardLanguage`); nothing when it placed none or as many in each.
  [[nodiscard]] std::optional<LanguageTag> sentenceLanguage() const noexcept;
  // The number of characters collected for the current word.
  [[nodiscard]] std::int64_t bufferedCharacters() const;

  [[nodiscard]] CommitTriggers triggers() const noexcept { return triggers_; }
  void setTriggers(CommitTriggers triggers) noexcept { triggers_ = triggers; }

  [[nodiscard]] const LayoutDetector& detector() const noexcept { return detector_; }
  [[nodiscard]] const std::vector<LayoutTable>& layouts() const noexcept { return layouts_; }
  [[nodiscard]] const CharacterSet& wordCharacters() const noexcept { return wordCharacters_; }
  [[nodiscard]] const std::shared_ptr<ExceptionIndex>& exceptions() const noexcept { return exceptions_; }
  // The current word as typed, its keys, and whether it was broken.
  [[nodiscard]] std::string_view observed() const noexcept { return {observed_.data(), observedBytes_}; }
  [[nodiscard]] std::span<const KeyStroke> keys() const noexcept { return {keys_.data(), keyCount_}; }
  [[nodiscard]] bool isPoisoned() const noexcept { return poisoned_; }
  [[nodiscard]] std::optional<std::string_view> layoutID() const noexcept;
  // The languages of recent words, oldest first.
  [[nodiscard]] std::span<const LanguageTag> history() const noexcept { return {history_.data(), historyCount_}; }
  // Whether a keystroke types a letter in some candidate layout.
  [[nodiscard]] bool typesALetter(KeyStroke key) const noexcept;

 private:
  // The language of recent words, and whether the current sentence borrows it from the sentences
  // before it (its own words lean to it without clearly leading).
  struct Memory {
    std::optional<LanguageTag> language;
    bool borrowed = false;
  };
  // A layout and a gain there.
  struct LayoutGain {
    std::string id;
    double gain = 0;
  };
  // The reading a word is corrected to: its text in the layout chosen, with the gain the
  // decision rests on.
  struct Chosen {
    std::string text;
    LayoutTable target;
    double gain = 0;                  // the reading's score minus the typed text's
    std::optional<LanguageTag> vote;  // the language of the reading's own best layout
    // A word decided with the words before it: the run's pooled gain, which the decision rests on.
    std::optional<double> runMargin = std::nullopt;
    // The reading that scored best, when the language of the words before chose this one instead.
    std::optional<Reading::Variant> best = std::nullopt;
    // Every layout that reads the same text, with the word's gain there ("все" reads alike in
    // Ukrainian and Russian); empty when only `target` was weighed.
    std::vector<LayoutGain> alike = {};
  };
  // The words corrected in a row, typed in one layout and corrected to another. Words that read
  // alike in two layouts ("все", "приложения") keep the run in both, each with the words' gains
  // there, so that the word after them can go where the run reads best.
  struct Run {
    std::string typedID;
    std::vector<LayoutGain> targets;  // the last word's layout first; gains weighed by characters
    std::int64_t characters = 0;
    [[nodiscard]] const std::string& targetID() const noexcept { return targets.front().id; }
    [[nodiscard]] const LayoutGain* target(std::string_view id) const noexcept {
      const auto it = std::find_if(targets.begin(), targets.end(), [&](const LayoutGain& t) { return t.id == id; });
      return it == targets.end() ? nullptr : &*it;
    }
    // The run's gain per character in `target` with a word of `gain` over `weight` characters added.
    [[nodiscard]] double pooledWith(const LayoutGain& target, double wordGain, double weight) const noexcept {
      return (target.gain + wordGain * weight) / (static_cast<double>(characters) + weight);
    }
  };
  // The word a commit decides, and what its decision weighs besides its keys.
  struct Word {
    std::span<const KeyStroke> keys;
    std::string_view typed;
    const LayoutTable& active;
    double penalty = 0;                  // the user's learned bias against correcting it
    Memory recent;                       // read before this word votes
    const std::optional<Run>& previous;  // the words corrected right before it
    // The word begins a sentence after the run's: the run speaks for it only where its language
    // makes no difference, and a new run begins with it.
    bool newSentence = false;
  };
  // How many punctuation keys may be peeled off the word's leading and trailing edge.
  struct Edges {
    std::size_t lead = 0;
    std::size_t trail = 0;
  };
  // Waiting words taken along with the word after them to one layout.
  struct Along {
    std::string original;     // as typed, a blank after each
    std::string replacement;  // corrected, a blank after each
    double gain = 0;          // their gains weighed by their characters
    std::int64_t characters = 0;
    [[nodiscard]] double pooledWith(double wordGain, double weight) const noexcept {
      return (gain + wordGain * weight) / (static_cast<double>(characters) + weight);
    }
  };
  // The outcome of a step of the commit: the word corrected (the reading, and the text around it:
  // a number kept before its ending, or the punctuation keys peeled off its edges retyped in the
  // reading's layout), the word left as typed (its vote cast), or no conclusion yet.
  struct Fix {
    Chosen chosen;
    std::string before;
    std::string after;
    std::optional<Along> lead = std::nullopt;  // the words waiting before it that go with it
    bool wordAlone = true;                     // a correction without them
  };
  struct Left {
    // The word may still go with the word after it: where the keys judged begin (past a number
    // kept before its ending). Only a word whose keys read better in another layout waits.
    std::optional<std::size_t> waitsFrom = std::nullopt;
  };
  struct GoOn {};
  // A word left as typed, a single blank after it, that may still go with the words after it.
  struct Waiting {
    std::vector<KeyStroke> keys;  // the keys judged: the word's, or a number's ending
    std::string kept;             // what stands before them, kept as typed (the number)
    std::string typed;            // the whole word as typed
    std::string layoutID;
    double penalty = 0;
  };
  using Step = std::variant<GoOn, Left, Fix>;

  bool isTrigger(std::string_view character, KeyStroke key, CommitTriggers triggers) const noexcept;
  std::optional<Correction> commit(std::string_view trailing, const LayoutTable& active, std::string_view scope);
  // The learned bias against correcting the word in `scope`; nothing when the user hard-skipped it.
  std::optional<double> penaltyFor(std::string_view typed, const LayoutTable& active, std::string_view scope) const;
  // The steps of a commit, in the order they are tried.
  Step decide(const Word& word, std::span<const Waiting> waiting);
  // Quotes typed around a word are no part of it: a word that reads right without them is left.
  Step quotedWordReadsRight(const Word& word);
  // The whole word: corrected when its best reading is accepted, left when it reads best as typed.
  Step asAWhole(const Evidence& whole, const Word& word);
  // An address, a path, a number or a control character stays as typed, but the ending of a
  // number written with a hyphen is a word of its own.
  Step numberEnding(const Word& word, const std::optional<Evidence>& whole, GuardReason reason);
  // The word without the punctuation keys at its edges; `core` keeps the evidence of the word
  // without every peelable key, for the run and the vote.
  std::optional<Fix> withoutEdges(const Word& word, Edges edges, std::optional<Evidence>& core) const;
  // A word that is no correction alone, taken with the words corrected right before it.
  std::optional<Fix> withTheRun(const Word& word, const std::optional<Evidence>& whole,
                                const std::optional<Evidence>& core, Edges edges) const;
  // A word that is no correction alone, taken with the words waiting before it when their gain
  // with it beats the margin in some layout.
  std::optional<Fix> withTheWordsBefore(const Word& word, const std::optional<Evidence>& whole,
                                        std::span<const Waiting> waiting) const;
  // The waiting words right before a word going to `target` that go along with it, the last first,
  // while each reads better there than as typed and the gain of them all with the word's (`gain`
  // over `characters`) still beats the margin; nothing when none goes.
  std::optional<Along> along(std::span<const Waiting> waiting, const LayoutTable& active, const LayoutTable& target,
                             double gain, std::int64_t characters) const;
  // The correction a fix makes of the word, closed by `trailing`, with the waiting words it takes
  // along; the run goes on with them.
  Correction correction(const Word& word, const Fix& fix, std::string_view trailing);

  // The punctuation keys at the word's edges that may be peeled off, those at its start counted
  // first, or (`fromTheEnd`) those at its end: a word of such keys alone keeps one of them.
  Edges edgesOf(const Word& word, bool fromTheEnd = false) const;
  // Peeled keys retyped in the layout a word goes to; nothing when one types a letter there.
  static std::optional<std::string> retyped(std::span<const KeyStroke> peeled, const LayoutTable& target);
  // A key at both edges is a pair of quotes: both are peeled or neither.
  static bool pairsKept(const Word& word, Edges peelable, std::size_t lead, std::size_t trail);
  // Whether what is peeled (`lead` and `trail` keys) fits where it stands once retyped in `target`;
  // `withRun`: the words corrected right before it go there too and speak for it.
  bool edgesFit(const Word& word, std::size_t lead, std::size_t trail, const LayoutTable& target,
                bool withRun = false) const;
  // A reading a word may take with the words around it: one the detector accepts, or, for a word
  // too short to be judged alone, a word of its own there ("d" after words corrected to Ukrainian
  // is "в").
  bool acceptableWithOthers(const Reading& reading, const Evidence& evidence) const;
  // Whether a text can stand as a word, however short, in place of what was typed.
  bool standsAsAWord(std::string_view text, std::string_view typed) const;
  // The reading of a word that is no correction alone in the layout of the run before it, when
  // the run with it still beats the margin there.
  // A word beginning a new sentence (`newSentence`) takes it only where every Ukrainian and Russian
  // layout reads it alike ("D" is "В" in both), so that its language stays its sentence's to choose.
  std::optional<Chosen> inRun(const Evidence& evidence, const Run& run, double penalty, std::size_t characters,
                              bool newSentence = false) const;
  // The word's gain in every layout that reads `reading`'s text.
  static std::vector<LayoutGain> alikeGains(const Evidence& evidence, const Reading& reading);
  // The run after a word corrected to `targetID` with `weighed` gain over `counted` characters (its
  // own `characters` of them): the run before it goes on in the layouts that read both alike.
  static Run runWith(const std::optional<Run>& previous, std::string_view typedID, const Chosen& chosen,
                     std::string_view targetID, double weighed, std::int64_t counted, std::int64_t characters);
  // The accepted reading to correct to, in the recent language where one leads.
  std::optional<Chosen> choose(const Evidence& evidence, double penalty, const Memory& memory) const;
  [[nodiscard]] Memory memory() const noexcept;
  // Whether a key may be peeled off a word's edge: it types no letter in the active layout or
  // in one of the candidates.
  bool isEdgeKey(KeyStroke key, const LayoutTable& active) const;
  // The words joined by a key that types a slash in another layout, corrected together to the layout
  // where their gain, weighed by characters, beats the margin: the reading of all the keys there.
  // A path or dotted name typed on a Cyrillic layout ("Біні.цфшеюрЮ") is read by the names between its
  // punctuation keys, and goes with the words corrected right before it.
  struct Joined {
    Reading reading;
    double pooled = 0;  // the gain the decision rests on: the words' own, or the run's with them
  };
  std::optional<Joined> joinedWords(std::span<const KeyStroke> all, const LayoutTable& active, double penalty,
                                    const std::optional<Run>& previous) const;
  // Whether a word left as typed ends a sentence read where the words corrected before it went
  // (`targetID`): its punctuation keys retyped there ("0/9/5/" after Ukrainian words ends with a stop).
  bool endsWhereCorrectionsGo(std::span<const KeyStroke> keys, const LayoutTable& active, std::string_view targetID,
                              std::string_view trailing) const;
  // Whether a word's keys begin with a capital letter: the first key that types a letter in the
  // active layout, or else in one of the candidates ("}" is "Ї" on the Ukrainian layout).
  bool beginsWithCapital(std::span<const KeyStroke> keys, const LayoutTable& active) const;
  // Whether a chosen reading reads alike in Ukrainian and Russian and the models score it there
  // less than `alikeVoteGap` apart.
  static bool readsAlikeToTheModels(const Chosen& chosen);
  // The vote of a word left as typed.
  void voteLeft(const Evidence& evidence) noexcept;
  void reset() noexcept;
  void setLayoutID(std::string_view id);
  void voteNotCorrected(const Reading& reading) noexcept;
  void vote(std::optional<LanguageTag> language) noexcept;

  CommitTriggers triggers_ = CommitTriggers::whitespace;
  LayoutDetector detector_;
  std::vector<LayoutTable> layouts_;
  CharacterSet wordCharacters_;
  // Keystrokes that type a letter in some layout: a bit per key code below 128 and state
  // below 8, a sorted list for the rest.
  std::bitset<1024> letterStrokeBits_;
  std::vector<KeyStroke> otherLetterStrokes_;

  std::array<KeyStroke, maximumWordKeys> keys_{};
  std::size_t keyCount_ = 0;
  std::array<char, maximumWordBytes> observed_{};
  std::size_t observedBytes_ = 0;
  // The input source of the current word: inline, or in `longLayoutID_` when it is longer.
  std::array<char, 96> layoutID_{};
  std::size_t layoutIDBytes_ = 0;
  bool hasLayoutID_ = false;
  std::string longLayoutID_;
  bool poisoned_ = false;
  std::array<LanguageTag, historyLength> history_{};
  std::size_t historyCount_ = 0;
  // How many of the last votes the words of the current sentence cast; all of them until a
  // sentence ends and the word after it begins with a capital.
  std::size_t sentenceVotes_ = 0;
  // The last word committed ended a sentence.
  bool sentenceEnded_ = false;
  // The words of the current sentence the lexicon placed in Ukrainian and in Russian.
  std::array<std::uint8_t, 2> sentenceHeard_{};
  // The layout the last correction was typed in and the one it went to: where the text's keys
  // are read until the typing context ends.
  struct Corrected {
    std::string typedID;
    std::string targetID;
  };
  std::optional<Corrected> lastCorrected_;
  // The words corrected right before the current one; a word left as typed, or a broken one,
  // ends it.
  std::optional<Run> run_;
  // The words left as typed right before the current one, oldest first; a word corrected, a
  // word that reads right as typed, a second blank or a break ends them.
  std::vector<Waiting> waiting_;
  std::shared_ptr<ExceptionIndex> exceptions_;
};

}  // namespace morvelt::layout

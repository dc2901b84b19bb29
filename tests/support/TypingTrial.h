#pragma once
// What the typing robot's desktop test and benchmark share: sentences of held-out text, the
// keys that type them on the English layout of a us,ua(winkeys),ru keyboard, what the program's
// `--check` makes of those keys, and one sentence typed into the test window and measured.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"

namespace morvelt::testing {

struct Sentence {
  // "uk", "ru", "en"; "mix" (each word in the language its letters say: the sentences of a
  // writer who changes language from one sentence to the next), "switch" (the same within one
  // sentence)
  std::string language;
  std::string meant;  // the sentence as the typist means it
};

// The sentences of a fixture file: "language<TAB>sentence" lines, "#" lines are notes.
std::vector<Sentence> loadSentences(const std::filesystem::path& file);

// The keyboard us, ua(winkeys), ru as XKB compiles it.
class KeyboardMap {
 public:
  static std::unique_ptr<KeyboardMap> threeLanguage();
  ~KeyboardMap();
  KeyboardMap(const KeyboardMap&) = delete;
  KeyboardMap& operator=(const KeyboardMap&) = delete;

  // The keys that type `meant`, each word on the layout of its language (for "mix", the
  // Ukrainian layout unless the word has letters only Russian has, "switch" likewise); nothing
  // when a character
  // has no key.
  [[nodiscard]] std::optional<std::vector<TypingRobot::Press>> keysFor(const Sentence& sentence) const;
  // What `keys` type on the English layout (group 1).
  [[nodiscard]] std::string typedText(const std::vector<TypingRobot::Press>& keys) const;
  // The keys a text may have been typed with: for each character, every key that types it in
  // one of the three layouts (a stop is one key on the English layout and another on the
  // Ukrainian one); none for a character of none.
  [[nodiscard]] std::vector<std::vector<TypingRobot::Press>> keysOf(const std::string& text) const;

 private:
  KeyboardMap() = default;
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

// Types `text` (characters of the English layout) on `robot`'s keyboard, each key pressed and let
// go `delay` after the last, Shift held for capitals; false for a character of no key.
bool typeText(TypingRobot& robot, const KeyboardMap& map, const std::string& text, std::chrono::milliseconds delay);

// A keyboard of the user's for desktop tests that watch live correction: a typing robot's, made
// on first use (the core XTest keyboard xdotool types through is the one the program types
// through, and live correction leaves the words typed there). Destroy it before its desktop.
class UserKeyboard {
 public:
  // On the typing robot's own keyboard, or (`onCore`) on the core XTest keyboard, as a physical
  // keyboard types: Qt 5 reads Shift from the core keyboard's state alone, so a capital typed on
  // another master keyboard comes out small there.
  explicit UserKeyboard(std::string display, bool onCore = false) : display_(std::move(display)), onCore_(onCore) {}
  // Types `text` (see typeText) into the window that has the core keyboard's focus.
  bool type(const std::string& text, std::chrono::milliseconds delay);

 private:
  std::string display_;
  bool onCore_ = false;
  std::unique_ptr<TypingRobot> robot_;
  std::unique_ptr<KeyboardMap> map_;
};

// What `morvelt --check` makes of each text on this desktop (`environment`): the corrected
// text, or the text itself when it changes nothing. Nothing for a text it did not answer.
// Counts the reason of each `live.refused` and `live.invalidated` line of the program's `log`
// into `reasons` ("refused confidence", with the applier's for a refusal of the applier's); a
// BackSpace the harness typed into an emptied field ("deletedBeyondBuffer") is left out.
void countLiveReasons(const std::string& log, std::map<std::string, int>& reasons);

std::map<std::string, std::string> checkExpectations(const std::vector<std::string>& typed,
                                                     const EnvironmentChanges& environment);

// What live correction may make of each word of a typed sentence: the readings each word may
// show, the first one first (the one a trial waits for).
struct WordReadings {
  std::vector<std::vector<std::string>> words;

  // Each word's first reading, joined by spaces.
  [[nodiscard]] std::string text() const;
  // Whether `word` is one of word `k`'s readings.
  [[nodiscard]] bool accepts(std::size_t k, const std::string& word) const;
  // Adds `other`'s readings of each word after these (the same sentence read another way).
  void add(const WordReadings& other);
};

// What live correction is to make of each typed sentence, two ways (live correction decides
// each word at its space, before the next one is typed, or a short word with the word after
// it): `--check` of each word alone (`wordByWordExpectations`), or of the text typed up to
// each word, its last word taken, or up to the word after it, the word at its place taken
// (`prefixExpectations`: the words before as context, as the live path's language memory has
// them). Nothing for a sentence `--check` did not answer.
std::map<std::string, WordReadings> wordByWordExpectations(const std::vector<std::string>& typed,
                                                           const EnvironmentChanges& environment);
std::map<std::string, WordReadings> prefixExpectations(const std::vector<std::string>& typed,
                                                       const EnvironmentChanges& environment);

// The words of a text, split at white space.
std::vector<std::string> wordsOf(const std::string& text);

// The smallest number of keys to insert, drop or change to turn the keys a text may have been
// typed with into a key sequence.
int keyDistance(const std::vector<std::vector<TypingRobot::Press>>& a, const std::vector<TypingRobot::Press>& b);

struct TrialResult {
  std::string field;   // the field's text at the end
  bool exact = false;  // it equals the expectation
  int keyErrors = 0;   // keys lost, doubled, re-cased or out of order
  // For each word the field ends with other than typed: from the release of the space that
  // ended it (or, for a word replaced together with the next one, the next word's space) to the
  // field first showing it so (0 when it showed while the space was held); and the same from the
  // space going down.
  std::vector<double> latenciesMs;
  std::vector<double> latenciesFromPressMs;
  // For each word but the last: from the first key after its space going down to the field
  // first showing the next word begun (a key held back for a replacement waits for it).
  std::vector<double> nextKeyMs;
  // The moments the field first showed each of those words so (a correction seen), with the
  // word's place in the sentence.
  std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> correctedAt;
};

// Empties the window's field `field` (Control+A, BackSpace) unless it is empty; whether it is.
bool emptyField(TypingRobot& robot, TestWindowProcess& window, const std::string& field);

// Types `keys` and a final space with `timing` into the window's field `field` (emptied
// first), then waits up to `settle` for the text `expected` followed by the space.
TrialResult typeSentence(TypingRobot& robot, TestWindowProcess& window, const std::string& field,
                         const KeyboardMap& map, const std::vector<TypingRobot::Press>& keys,
                         const std::string& expected, const TypingRobot::Timing& timing, std::mt19937& random,
                         std::chrono::milliseconds settle);

}  // namespace morvelt::testing

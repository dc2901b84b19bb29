/*
 * Types sentences through a robot keyboard into a test window and measures what the field ends up
 * showing. KeyboardMap::keysFor turns a sentence into presses, and typedText turns presses into
 * the English-layout text they give, the form of text checkExpectations hands to the program. The
 * two expectation builders cut its answers into readings for each word, whose joined text can
 * serve as `expected` in typeSentence. There one thread plays the keys while the caller's thread
 * records the field's changes, and the two timelines are compared once the player is joined.
 */
#include "support/TypingTrial.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "Platform/Base/Unicode.h"

namespace morvelt::testing {
namespace {

// X keycodes under the evdev rules, the kernel's key code plus 8 (space is 57 there, 65 here).
// They name places on the keyboard, so kA is the same key on all three layouts.
constexpr std::uint8_t kSpace = 65, kControl = 37, kA = 38, kBackSpace = 22;

// The range of `c` decides the byte count: і, U+0456, is below 0x800, so it becomes 0xC0 | 0x11 =
// 0xD1 and 0x80 | 0x16 = 0x96. typedText needs this because the tables hold code points.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::u32string decoded(const std::string& text) {
  std::u32string out;
  // The loop has no step of its own: decodeNext has to move `pos` past what it read, or the loop
  // would not end.
  for (std::size_t pos = 0; pos < text.size();) out.push_back(unicode::decodeNext(text, pos));
  return out;
}

}  // namespace

// A run of white space is one break and gives no empty words, so the final space typeSentence adds
// does not change the word count. A blank text gives no words.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<Sentence> loadSentences(const std::filesystem::path& file) {
  std::vector<Sentence> out;
  // A file that cannot be opened fails the first getline, so the result is empty, as for a file of
  // notes alone.
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Only the first tab splits the line; a later one stays in `meant`, where wordsOf takes it for
    // white space.
    out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

// `byCharacter` has one table for each layout group (0 us, 1 ua, 2 ru), from a character to the
// key that types it. `english` is group 0 the other way round, from keycode and Shift to the
// character. The two XKB references are owned here, and either may still be null when
// threeLanguage returns early.
struct KeyboardMap::Tables {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  std::unordered_map<char32_t, TypingRobot::Press> byCharacter[3];
  std::map<std::pair<std::uint8_t, bool>, char32_t> english;
  ~Tables() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

std::unique_ptr<KeyboardMap> KeyboardMap::threeLanguage() {
  // The constructor is private, so std::make_unique cannot call it.
  std::unique_ptr<KeyboardMap> map(new KeyboardMap());
  map->tables_ = std::make_unique<Tables>();
  Tables& t = *map->tables_;
  t.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (t.context == nullptr) return nullptr;
  // The order of the layouts fixes the group numbers keysFor uses. Variants pair with layouts by
  // position: the empty first and last entries leave us and ru on their defaults, and winkeys goes
  // to ua.
  const xkb_rule_names names{"evdev", "pc105", "us,ua,ru", ",winkeys,", nullptr};
  t.keymap = xkb_keymap_new_from_names(t.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (t.keymap == nullptr) return nullptr;
  for (xkb_layout_index_t group = 0; group < 3; ++group) {
    // The range stops at 255 because a Press keeps its keycode in 8 bits. Level 0 is the key alone
    // and level 1 the key with Shift; a character found only on a higher level, such as one typed
    // with AltGr, gets no entry.
    for (xkb_keycode_t k = 9; k < 256; ++k) {
      for (xkb_level_index_t level = 0; level < 2; ++level) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(t.keymap, k, group, level, &syms) != 1) continue;
        const std::uint32_t c = xkb_keysym_to_utf32(syms[0]);
        // Keysyms without a character give 0, and Return or Tab give control codes; both are
        // dropped. Space (0x20) goes too, since keysFor, typedText and keysOf each handle it
        // through kSpace.
        if (c < 0x21) continue;
        const TypingRobot::Press press{static_cast<std::uint8_t>(k), level == 1};
        // The first key found keeps the character. Keycodes rise, so a digit stays on the digit
        // row and does not move to the keypad, whose codes are higher.
        t.byCharacter[group].try_emplace(static_cast<char32_t>(c), press);
        if (group == 0) t.english.try_emplace({press.keycode, press.shift}, static_cast<char32_t>(c));
      }
    }
  }
  return map;
}

// Defined here because Tables is complete only in this file, and the unique_ptr needs the whole
// type to delete it.
KeyboardMap::~KeyboardMap() = default;

std::optional<std::vector<TypingRobot::Press>> KeyboardMap::keysFor(const Sentence& sentence) const {
  std::vector<TypingRobot::Press> keys;
  bool first = true;
  for (const std::string& word : wordsOf(sentence.meant)) {
    if (!first) keys.push_back({kSpace, false});
    first = false;
    // Set anew for each word, so a word does not inherit the layout of the one before. "mix" and
    // "switch" start at 1, the Ukrainian layout, as "uk" does.
    int group = sentence.language == "ru" ? 2 : sentence.language == "en" ? 0 : 1;
    const std::u32string chars = decoded(word);
    if (sentence.language == "mix" || sentence.language == "switch") {
      for (const char32_t c : chars) {
        // The loop runs to the end of the word, so the last telling letter decides. это turns to
        // group 2 at its first letter; что has no such letter and stays in group 1.
        if (c == U'ы' || c == U'э' || c == U'ъ' || c == U'ё' || c == U'Ы' || c == U'Э') group = 2;
        // A Latin letter makes the word English; punctuation is typed in the word's own layout.
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) group = 0;
      }
    }
    for (const char32_t c : chars) {
      const auto found = tables_->byCharacter[group].find(c);
      // One character without a key drops the whole sentence, not just its word: an English word
      // in a sentence marked "ru" does this, as group 2 has no Latin letters.
      if (found == tables_->byCharacter[group].end()) return std::nullopt;
      keys.push_back(found->second);
    }
  }
  return keys;
}

// Reads the presses as if the layout had stayed on us: the keys of привіт come back as "ghbdsn".
// Shift makes no difference to a space, and a press without an entry in `english` adds nothing.
std::string KeyboardMap::typedText(const std::vector<TypingRobot::Press>& keys) const {
  std::string out;
  for (const auto& press : keys) {
    if (press.keycode == kSpace) {
      out += ' ';
      continue;
    }
    const auto found = tables_->english.find({press.keycode, press.shift});
    if (found != tables_->english.end()) out += utf8(found->second);
  }
  return out;
}

// The outer list keeps one place for each character, even when no key types it, so that
// keyDistance can count that place as an error and typeText can stop there. The inner list follows
// the group order, us first, and may repeat a key: Cyrillic а has the same one in ua and ru.
std::vector<std::vector<TypingRobot::Press>> KeyboardMap::keysOf(const std::string& text) const {
  std::vector<std::vector<TypingRobot::Press>> keys;
  for (const char32_t c : decoded(text)) {
    if (c == U' ') {
      keys.push_back({{kSpace, false}});
      continue;
    }
    std::vector<TypingRobot::Press> presses;
    for (const auto& table : tables_->byCharacter) {
      const auto found = table.find(c);
      if (found != table.end()) presses.push_back(found->second);
    }
    keys.push_back(std::move(presses));
  }
  return keys;
}

bool typeText(TypingRobot& robot, const KeyboardMap& map, const std::string& text, std::chrono::milliseconds delay) {
  for (const auto& keys : map.keysOf(text)) {
    // Characters before this one have already been sent, so a false result can leave part of the
    // text in the field.
    if (keys.empty()) return false;
    // The English layout's key first.
    const TypingRobot::Press press = keys.front();
    // Shift goes down before the key and up after it, so it covers this character alone. No layout
    // is switched: a Cyrillic character is sent by its ua or ru key and shows as whatever the
    // active layout gives.
    if (press.shift) robot.send(TypingRobot::shiftKeycode, true);
    robot.send(press.keycode, true);
    robot.send(press.keycode, false);
    if (press.shift) robot.send(TypingRobot::shiftKeycode, false);
    robot.sync();
    std::this_thread::sleep_for(delay);
  }
  return true;
}

bool UserKeyboard::type(const std::string& text, std::chrono::milliseconds delay) {
  if (!robot_) {
    auto robot = onCore_ ? TypingRobot::onCoreKeyboard(display_) : TypingRobot::start(display_);
    map_ = KeyboardMap::threeLanguage();
    // `robot_` is set only after both parts exist, so a failed start is tried again on the next
    // call.
    if (!robot || !map_) return false;
    robot_ = std::move(robot.value());
  }
  // Focus is followed anew on each call, before any key; if that fails, nothing is typed.
  return robot_->followFocus() && typeText(*robot_, *map_, text, delay);
}

void countLiveReasons(const std::string& log, std::map<std::string, int>& reasons) {
  // The space before the name keeps a longer name with the same ending from matching. In
  // "live.refused reason=confidence" the match is at 12, so the value starts at 12 + 6 + 2 = 20. A
  // value at the end of the line has no space after it, and substr then stops at the end.
  auto field = [](const std::string& line, const std::string& name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::string();
    const auto from = at + name.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  };
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* kind : {"refused", "invalidated"}) {
      if (line.find(std::string("live.") + kind + " ") == std::string::npos) continue;
      if (field(line, "reason") == "deletedBeyondBuffer") continue;
      std::string reason = std::string(kind) + " " + field(line, "reason");
      if (const auto applier = field(line, "applier"); !applier.empty()) reason += " " + applier;
      // Counts add to what `reasons` already holds, so the logs of several runs can be summed in
      // one map.
      ++reasons[reason];
    }
  }
}

std::map<std::string, std::string> checkExpectations(const std::vector<std::string>& typed,
                                                     const EnvironmentChanges& environment) {
  std::map<std::string, std::string> out;
  std::vector<std::string> arguments{"--check"};
  arguments.insert(arguments.end(), typed.begin(), typed.end());
  // The whole batch goes to one process, a text to an argument, within a single limit of 180
  // seconds. A text with no line in the output gets no entry, which both expectation builders take
  // as no answer.
  const ProgramRun run = runProgram(morveltExecutable(), arguments, environment, std::chrono::seconds(180));
  std::istringstream lines(run.output);
  // Each of these quotes is two bytes in UTF-8, hence the cuts by size() below.
  const std::string open = "«", close = "»", arrow = "» → ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(open, 0) != 0) continue;
    const auto end = line.find(arrow);
    if (end == std::string::npos) continue;
    const std::string text = line.substr(open.size(), end - open.size());
    const std::string rest = line.substr(end + arrow.size());
    // «ghbdsn» → «привіт» maps the first text to the second. When no quote follows the arrow, the
    // text was left as it is and maps to itself.
    if (rest.rfind(open, 0) == 0) {
      // Searching from the end keeps a closing quote inside the corrected text and cuts off
      // whatever follows the last one.
      const auto last = rest.rfind(close);
      out[text] = rest.substr(open.size(), last - open.size());
    } else {
      out[text] = text;
    }
  }
  return out;
}

std::string WordReadings::text() const {
  std::string out;
  for (const auto& readings : words) out += (out.empty() ? "" : " ") + (readings.empty() ? "" : readings.front());
  return out;
}

bool WordReadings::accepts(std::size_t k, const std::string& word) const {
  // A place past the last word accepts nothing, which lets `add` and callers ask without a check
  // of their own.
  return k < words.size() && std::find(words[k].begin(), words[k].end(), word) != words[k].end();
}

void WordReadings::add(const WordReadings& other) {
  if (words.size() < other.words.size()) words.resize(other.words.size());
  for (std::size_t k = 0; k < other.words.size(); ++k) {
    for (const std::string& reading : other.words[k]) {
      // New readings go to the back, so a word that already had one keeps its first reading, and
      // text() keeps showing it.
      if (!accepts(k, reading)) words[k].push_back(reading);
    }
  }
}

std::map<std::string, WordReadings> prefixExpectations(const std::vector<std::string>& typed,
                                                       const EnvironmentChanges& environment) {
  // Every prefix of every sentence that ends with a word.
  std::vector<std::string> prefixes;
  for (const std::string& sentence : typed) {
    std::string prefix;
    for (const std::string& word : wordsOf(sentence)) {
      prefix += (prefix.empty() ? "" : " ") + word;
      // "a b c" asks for "a", "a b" and "a b c"; a beginning shared by several sentences is asked
      // once.
      if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.push_back(prefix);
    }
  }
  const auto checked = checkExpectations(prefixes, environment);
  std::map<std::string, WordReadings> out;
  for (const std::string& sentence : typed) {
    // What `--check` makes of the text up to each word.
    std::vector<std::vector<std::string>> upTo;
    std::string prefix;
    for (const std::string& word : wordsOf(sentence)) {
      prefix += (prefix.empty() ? "" : " ") + word;
      const auto found = checked.find(prefix);
      if (found == checked.end() || wordsOf(found->second).empty()) break;
      upTo.push_back(wordsOf(found->second));
    }
    // The loop above stops at the first prefix without a usable answer, so a shorter `upTo` means
    // a gap, and the sentence gets no entry.
    if (upTo.empty() || upTo.size() != wordsOf(sentence).size()) continue;
    WordReadings readings;
    for (std::size_t k = 0; k < upTo.size(); ++k) {
      readings.words.push_back({upTo[k].back()});
      // A short word corrected with the word after it.
      if (k + 1 < upTo.size() && upTo[k + 1].size() == k + 2 && upTo[k + 1][k] != upTo[k].back()) {
        // With `upTo` of {"d"} and then {"в", "домі"}, word 0 reads "d" first and "в" second. The
        // size test (2 == 0 + 2) makes sure that place k still holds the same word; an answer that
        // joined or split words is not used.
        readings.words.back().push_back(upTo[k + 1][k]);
      }
    }
    out[sentence] = std::move(readings);
  }
  return out;
}

std::map<std::string, WordReadings> wordByWordExpectations(const std::vector<std::string>& typed,
                                                           const EnvironmentChanges& environment) {
  std::vector<std::string> all;
  for (const std::string& sentence : typed) {
    for (const std::string& word : wordsOf(sentence)) {
      if (std::find(all.begin(), all.end(), word) == all.end()) all.push_back(word);
    }
  }
  const auto checked = checkExpectations(all, environment);
  std::map<std::string, WordReadings> out;
  for (const std::string& sentence : typed) {
    WordReadings readings;
    bool answered = true;
    for (const std::string& word : wordsOf(sentence)) {
      const auto found = checked.find(word);
      if (found == checked.end()) {
        answered = false;
        break;
      }
      // The word is judged without its neighbours, so it has just one reading. A single unanswered
      // word leaves out the whole sentence.
      readings.words.push_back({found->second});
    }
    if (answered) out[sentence] = std::move(readings);
  }
  return out;
}

// Edit distance over one row, where a place in `a` matches if one of its alternative keys is the
// key in `b`, Shift included. Swapped keys cost 2, as there is no step for a swap.
int keyDistance(const std::vector<std::vector<TypingRobot::Press>>& a, const std::vector<TypingRobot::Press>& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` keeps the value of the previous row at j - 1, which the inner loop has already
    // overwritten by the time it is needed.
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = std::any_of(a[i - 1].begin(), a[i - 1].end(), [&](const TypingRobot::Press& p) {
        return p.keycode == b[j - 1].keycode && p.shift == b[j - 1].shift;
      });
      const int next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  return row[b.size()];
}

bool emptyField(TypingRobot& robot, TestWindowProcess& window, const std::string& field) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The first look does not wait, so an empty field gets no keys at all. Each round of keys then
    // has 2 seconds to show, 6 in total before giving up.
    if (window.waitForText(field, "", std::chrono::milliseconds(attempt == 0 ? 0 : 2000))) return true;
    // Control+A, BackSpace.
    robot.send(kControl, true);
    robot.send(kA, true);
    robot.send(kA, false);
    // Control has to be up before BackSpace, or the field would receive Control+BackSpace, another
    // command.
    robot.send(kControl, false);
    robot.send(kBackSpace, true);
    robot.send(kBackSpace, false);
    robot.sync();
  }
  return window.waitForText(field, "", std::chrono::milliseconds(2000));
}

TrialResult typeSentence(TypingRobot& robot, TestWindowProcess& window, const std::string& field,
                         const KeyboardMap& map, const std::vector<TypingRobot::Press>& keys,
                         const std::string& expected, const TypingRobot::Timing& timing, std::mt19937& random,
                         std::chrono::milliseconds settle) {
  using Clock = std::chrono::steady_clock;
  TrialResult result;
  emptyField(robot, window, field);
  std::vector<TypingRobot::Press> all = keys;
  // The last word needs a space after it too, since live correction decides a word at its space.
  all.push_back({kSpace, false});
  const auto events = TypingRobot::schedule(all, timing, random);
  std::vector<Clock::time_point> sent;
  // Taken after the emptying and before the player starts, so that earlier changes stay out of the
  // measurements.
  const std::size_t seen = window.history(field).size();
  // The player's thread writes `sent`, one moment for each event, so it must not be read before
  // the join.
  std::thread typist([&] { sent = robot.play(events); });
  std::vector<std::pair<Clock::time_point, std::string>> changes;
  const std::string want = expected + " ";
  auto collect = [&] {
    window.poll(std::chrono::milliseconds(2));
    const auto history = window.history(field);
    // The index goes on from what was already collected. The time is the moment this loop saw the
    // change, and changes found in one poll get nearly the same one.
    for (std::size_t i = seen + changes.size(); i < history.size(); ++i) changes.emplace_back(Clock::now(), history[i]);
  };
  const auto typingEnds = Clock::now() + events.back().at + std::chrono::milliseconds(50);
  while (Clock::now() < typingEnds) collect();
  typist.join();
  const auto deadline = Clock::now() + settle;
  while (Clock::now() < deadline && window.text(field) != want) collect();
  // A moment more, so that a late change (a replacement after all) shows.
  const auto after = Clock::now() + std::chrono::milliseconds(150);
  while (Clock::now() < after) collect();
  result.field = window.text(field);
  result.exact = result.field == want;
  // A word put into another layout adds no errors here, as привіт and ghbdsn have the same keys;
  // keysOf offers them all.
  result.keyErrors = keyDistance(map.keysOf(result.field), all);

  // Latency: each word the field ends with other than typed, from the release of the space
  // that ended it to the field first showing it so. A word replaced together with the word
  // after it (the text before that change already held the next word) counts from the next
  // word's space. A change shown while the space was still held counts as 0 from its release;
  // the same from the space going down beside it.
  const auto typedWords = wordsOf(map.typedText(keys));
  const auto finalWords = wordsOf(result.field);
  // With different word counts the places no longer pair up, so no latencies are taken; `exact`
  // and `keyErrors` still stand.
  if (typedWords.size() == finalWords.size()) {
    std::vector<Clock::time_point> presses, releases;
    for (std::size_t i = 0; i < events.size(); ++i) {
      // Both lists are indexed by space, and space k ends word k, because keysFor puts one space
      // between words and one more was added at the end.
      if (events[i].keycode == kSpace) (events[i].down ? presses : releases).push_back(sent[i]);
    }
    // When the first key after space `n` went down (a letter or a stop, not Shift).
    auto nextPress = [&](std::size_t n) -> std::optional<Clock::time_point> {
      std::size_t spaces = 0;
      bool past = false;
      for (std::size_t i = 0; i < events.size(); ++i) {
        if (!events[i].down) continue;
        if (past && events[i].keycode != kSpace && events[i].keycode != TypingRobot::shiftKeycode) return sent[i];
        if (events[i].keycode == kSpace && spaces++ == n) past = true;
      }
      return std::nullopt;
    };
    for (std::size_t k = 0; k < finalWords.size() && k < releases.size(); ++k) {
      if (typedWords[k] == finalWords[k]) continue;
      for (std::size_t c = 0; c < changes.size(); ++c) {
        const auto now = wordsOf(changes[c].second);
        if (now.size() <= k || now[k] != finalWords[k]) continue;
        const std::size_t before = c == 0 ? 0 : wordsOf(changes[c - 1].second).size();
        // For word 0, a field that held 2 words before the change (2 > 1) means it was replaced
        // with word 1, so space 1 is the start. With 1 word before, it is space 0.
        const std::size_t boundary = before > k + 1 && k + 1 < releases.size() ? k + 1 : k;
        auto ms = [&](Clock::time_point from) {
          return std::max(0.0, std::chrono::duration<double, std::milli>(changes[c].first - from).count());
        };
        result.latenciesMs.push_back(ms(releases[boundary]));
        result.latenciesFromPressMs.push_back(ms(presses[boundary]));
        result.correctedAt.emplace_back(k, changes[c].first);
        // Only the first change that shows the final form counts, even if the word changed again
        // in between.
        break;
      }
    }
    // The next key after each word: from the first key after its space going down to the field
    // first showing the word after it begun.
    for (std::size_t n = 0; n + 1 < finalWords.size(); ++n) {
      const auto next = nextPress(n);
      if (!next) continue;
      for (const auto& [at, text] : changes) {
        // Word n + 1 has begun once the field holds n + 2 words: after space 0, the first change
        // with two.
        if (wordsOf(text).size() < n + 2) continue;
        result.nextKeyMs.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(at - *next).count()));
        break;
      }
    }
  }
  return result;
}

}  // namespace morvelt::testing

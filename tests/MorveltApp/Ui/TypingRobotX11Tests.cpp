// Live correction under a person's typing (TypingRobotDesktopTest.h): the space held long after
// a corrected word, a Backspace held after one, Caps Lock and Shift let go of while the keys are
// held, fast bursts that run into the replacement, held-out sentences and those that
// switch between Russian and Ukrainian, a new process's window that X gave a closed window's id,
// keys typed through the core XTest keyboard, the never-correct chord of a correction's plate,
// and the program stopped in the middle of its typing.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Linux/X11/XcbKeyboard.h"
#include "Platform/Linux/X11/XcbXkb.h"

#include <random>
#include <thread>
#include <tuple>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "ProgramKeys.h"
#include "TypingRobotDesktopTest.h"
#include "support/Eventually.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;

// The readings each word may take, word by word.
using Readings = std::vector<std::vector<std::string>>;
// Whether `text` is a word of each of `readings` in turn, one space after each.
bool wordsAre(const std::string& text, const Readings& readings) {
  const auto words = testing::wordsOf(text);
  if (words.size() != readings.size()) return false;
  std::string spaced;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (std::find(readings[k].begin(), readings[k].end(), words[k]) == readings[k].end()) return false;
    spaced += words[k] + " ";
  }
  return spaced == text;
}

// A typist on the core keyboard, as a physical keyboard types, on the focused window; with
// `repeat`, the server repeats a key it holds. Nothing when it cannot be made.
std::unique_ptr<testing::TypingRobot> coreTypist(const std::string& display, bool repeat = false) {
  auto made = testing::TypingRobot::onCoreKeyboard(display);
  if (!made || !made.value()->followFocus()) return nullptr;
  made.value()->setKeyRepeat(repeat);
  made.value()->sync();
  return std::move(made.value());
}

class TypingRobotX11 : public TypingRobotDesktopTest {
 protected:
  // Whether another client can take Control+Alt+E now (nobody holds it).
  bool chordFree() const {
    auto other = x11::X11Connection::open(desktop_->display());
    if (!other) return false;
    constexpr xcb_keycode_t e = 26;
    const bool free = !makeUniqueCPtr(xcb_request_check(
        other->get(), xcb_grab_key_checked(other->get(), 1, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, e,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (free) xcb_ungrab_key(other->get(), e, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    xcb_flush(other->get());
    return free;
  }
  // Whether a plate of the program's comes on screen within 10 s, a window not among `before`
  // (each plate is a window of its own). The program takes the chord before it shows the plate;
  // a look at the chord (another client's grab, for a moment) made before that could take it
  // from under the program, which then shows the plate without it.
  bool plateShows(const std::vector<std::string>& before) const {
    return testing::eventually(
        [&] {
          const auto now = visibleWindows();
          return std::any_of(now.begin(), now.end(),
                             [&](const std::string& id) { return std::find(before.begin(), before.end(), id) == before.end(); });
        },
        10s);
  }
  // Whether nobody takes the chord for a while.
  bool staysFree(std::chrono::milliseconds wait = 1500ms) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      if (!chordFree()) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
};

TEST_F(TypingRobotX11, AHeldSpaceStaysAndKeysTypedDuringTheReplacementComeAfterIt) {
  // The space after a corrected word held for 150 ms and more; then words typed fast enough
  // that the next word's keys go down while the replacement is being typed.
  TypingRobot::Timing heldSpace = TypingRobot::Timing::human();
  heldSpace.holdMin = 150;
  heldSpace.holdMax = 220;
  typeAll({{"uk", "привіт"}, {"uk", "привіт світ"}, {"ru", "привет мир как дела"}}, heldSpace, 1);
  typeAll({{"uk", "привіт світ"}, {"uk", "сьогодні гарна погода"}, {"ru", "Доступно две стратегии"}},
          TypingRobot::Timing::fast(), 2);
  EXPECT_EQ(log().find("live.refused reason=applier"), std::string::npos) << log();
}

// A key held down at a word's end repeats as the keyboard repeats it without the program: the
// program types over the word and its space while the user still holds the space, and the space's
// repeats come after the replacement, as many as the keyboard makes in that time.
TEST_F(TypingRobotX11, ASpaceHeldAfterACorrectedWordRepeatsAsTheKeyboardRepeatsIt) {
  const auto typist = coreTypist(desktop_->display(), true);
  ASSERT_NE(typist, nullptr);
  auto& robot = *typist;
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(x11::setUpXkb(connection->get()));
  const auto controls = makeUniqueCPtr(xcb_xkb_get_controls_reply(
      connection->get(), xcb_xkb_get_controls(connection->get(), robot.deviceKeyboardID()), nullptr));
  ASSERT_TRUE(controls);
  constexpr auto held = 900ms;
  // The first space, then one repeat after the delay and each interval after it.
  const long repeats = (held.count() - controls->repeatDelay) / std::max<long>(controls->repeatInterval, 1);
  const long expected = 1 + std::max<long>(repeats, 0);
  ASSERT_GE(expected, 4) << "the server repeats too slowly for the test";

  ASSERT_TRUE(testing::typeText(robot, *map_, "ghbdsn", 60ms));
  robot.send(65, true);
  robot.sync();
  std::this_thread::sleep_for(held);
  robot.send(65, false);
  robot.sync();
  ASSERT_TRUE(field().waitForText("plain", "привіт" + std::string(static_cast<std::size_t>(expected), ' '), 5s) ||
              testing::eventually([&] { return field().text("plain").rfind("привіт ", 0) == 0; }, 1s))
      << field().text("plain") << "\n"
      << log();
  window_->poll(300ms);
  const std::string text = field().text("plain");
  ASSERT_EQ(text.rfind("привіт", 0), 0u) << text << "\n" << log();
  const auto spaces = static_cast<long>(text.size() - std::string("привіт").size());
  EXPECT_EQ(text.find_first_not_of(' ', std::string("привіт").size()), std::string::npos) << text;
  EXPECT_LE(std::abs(spaces - expected), 1)
      << "«" << text << "»: " << spaces << " spaces, the keyboard makes " << expected << "\n"
      << log();
}

// A Backspace held after a corrected word deletes as it would without the program: once, where the
// next word's keys went down while it was still held (the keyboard repeats the last key pressed
// alone, and those came before its repeat delay). The tap took it for the key the keyboard repeats
// as the next word's hold let go of it, and made its repeats once that word was replaced, until
// the user let go of it («будласка» for «будь ласка»).
TEST_F(TypingRobotX11, ABackspaceHeldWhileTheNextWordIsTypedDeletesOnce) {
  const auto typist = coreTypist(desktop_->display(), true);
  ASSERT_NE(typist, nullptr);
  auto& robot = *typist;
  constexpr std::uint8_t backSpace = 22;
  const Readings readings{{"привіт", "ghbdsn"}, {"світ", "cdsn"}, {"я", "z"},
                          {"тут", "nen"},       {"будь", ",elm"}, {"ласка", "kfcrf"}};
  // How long it stays down after the next word's space: past that word's replacement, or not.
  for (const auto after : {40ms, 400ms}) {
    ASSERT_TRUE(testing::emptyField(robot, field(), "plain"));
    const std::size_t logged = log().size();
    ASSERT_TRUE(testing::typeText(robot, *map_, "ghbdsn cdsn z nen ", 60ms));
    robot.send(backSpace, true);
    robot.sync();
    std::this_thread::sleep_for(60ms);
    ASSERT_TRUE(testing::typeText(robot, *map_, " ,elm ", 60ms));
    std::this_thread::sleep_for(after);
    robot.send(backSpace, false);
    robot.sync();
    ASSERT_TRUE(testing::typeText(robot, *map_, "kfcrf ", 60ms));
    (void)testing::eventually([&] { return wordsAre(field().text("plain"), readings); }, 5s);
    field().poll(500ms);
    const std::string text = field().text("plain");
    EXPECT_TRUE(wordsAre(text, readings))
        << "Backspace up " << after.count() << " ms after the space: «" << text << "»\n"
        << log().substr(logged);
  }
}

// Caps Lock or Shift let go of a moment after the space that ends a word, while the program holds
// the keys, acts once, as the keyboard makes it act without the program: Caps Lock let go of
// unlocks the lock that was on when it went down, Shift shifts nothing after it, and the words
// after come out small. Caps Lock went down again as the keys were given back, and the user's
// release after that left the lock on («GHBDSN CDSN Z NEN», and every word after in capitals).
// Without an input method the keys kept go back at once, to the keyboard they came from; with one,
// a key at a time through the core XTest keyboard, which must unlock as the user's keyboard does.
// KWrite (Qt 5) learns the locks afresh from the core keyboard's next change of state.
struct LockSetup {
  testing::TypingApplication application;
  testing::InputMethodKind inputMethod;
};

class LockAndShiftX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<LockSetup> {
 protected:
  void SetUp() override {
    inputMethod_ = GetParam().inputMethod;
    if (GetParam().application == testing::TypingApplication::testWindow) {
      TypingRobotDesktopTest::SetUp();
    } else {
      startTypingInto(testing::WindowManagerKind::openbox, GetParam().application, true);
    }
  }
};

TEST_P(LockAndShiftX11, ACapsLockOrShiftLetGoOfWhileTheKeysAreHeldActsOnceAsTheKeyboardWould) {
  const auto typist = coreTypist(desktop_->display());
  ASSERT_NE(typist, nullptr);
  auto& robot = *typist;
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection);
  xcb_connection_t* c = connection->get();
  ASSERT_TRUE(x11::setUpXkb(c));
  constexpr std::uint8_t capsLock = 66;
  constexpr std::uint8_t letterC = 54;  // the next word's first letter
  struct Case {
    std::uint8_t key;
    std::chrono::milliseconds upAfter;         // from the space going down
    std::chrono::milliseconds letterAt = 0ms;  // the next word's first letter down before that, if at all
  };
  for (const Case& k : {Case{capsLock, 5ms}, Case{capsLock, 20ms}, Case{capsLock, 40ms}, Case{capsLock, 50ms, 25ms},
                        Case{TypingRobot::shiftKeycode, 5ms}, Case{TypingRobot::shiftKeycode, 40ms},
                        Case{TypingRobot::shiftKeycode, 50ms, 25ms}}) {
    const bool caps = k.key == capsLock;
    const std::string name = caps ? "Caps Lock" : "Shift";
    ASSERT_TRUE(testing::emptyField(robot, field(), "plain"));
    const std::size_t logged = log().size();
    if (caps) {
      robot.send(capsLock, true);
      robot.send(capsLock, false);
      robot.sync();
      ASSERT_NE(x11::xkbState(c)->lockedMods & XCB_MOD_MASK_LOCK, 0);
    }
    ASSERT_TRUE(testing::typeText(robot, *map_, "ghbdsn", 60ms));
    robot.send(k.key, true);
    robot.sync();
    std::this_thread::sleep_for(40ms);
    // The space, the key let go of and, where it goes first, the next word's first letter.
    std::vector<std::tuple<std::chrono::milliseconds, std::uint8_t, bool>> keys{
        {0ms, 65, true}, {k.upAfter, k.key, false}, {80ms, 65, false}};
    if (k.letterAt > 0ms) keys.insert(keys.end(), {{k.letterAt, letterC, true}, {k.letterAt + 10ms, letterC, false}});
    std::sort(keys.begin(), keys.end());
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [at, key, down] : keys) {
      std::this_thread::sleep_until(start + at);
      robot.send(key, down);
      robot.sync();
    }
    std::this_thread::sleep_for(60ms);
    ASSERT_TRUE(testing::typeText(robot, *map_, k.letterAt > 0ms ? "dsn z nen " : "cdsn z nen ", 60ms));
    // A letter typed before the key's release comes with the lock or Shift that was in effect.
    const Readings readings{
        caps ? std::vector<std::string>{"GHBDSN"} : std::vector<std::string>{"привіт", "ghbdsn"},
        k.letterAt > 0ms ? std::vector<std::string>{"Світ", "Cdsn"} : std::vector<std::string>{"світ", "cdsn"},
        {"я", "z"},
        {"тут", "nen"}};
    (void)testing::eventually([&] { return wordsAre(field().text("plain"), readings); }, 5s);
    field().poll(300ms);
    const std::string text = field().text("plain");
    const auto state = x11::xkbState(c);
    ASSERT_TRUE(state);
    EXPECT_TRUE(wordsAre(text, readings))
        << name << " up " << k.upAfter.count() << " ms after the space: «" << text << "»\n"
        << log().substr(logged);
    EXPECT_EQ(state->lockedMods & XCB_MOD_MASK_LOCK, 0) << name << " up " << k.upAfter.count() << " ms: the lock stays";
    EXPECT_EQ(state->baseMods, 0) << name << " up " << k.upAfter.count() << " ms: a modifier stays down";
    // Unlocked for the next case, whatever became of this one.
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0, 0);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LockAndShiftX11,
    ::testing::Values(LockSetup{testing::TypingApplication::testWindow, testing::InputMethodKind::none},
                      LockSetup{testing::TypingApplication::testWindow, testing::InputMethodKind::ibus},
                      LockSetup{testing::TypingApplication::kwrite, testing::InputMethodKind::none}),
    [](const ::testing::TestParamInfo<LockSetup>& param) {
      std::string name = testing::typingApplicationName(param.param.application) + "_" +
                         testing::inputMethodName(param.param.inputMethod);
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST_F(TypingRobotX11, HeldOutSentencesAndLanguageSwitchesComeOutAsTheCheckMakesThem) {
  const auto all = testing::loadSentences(std::filesystem::path(MORVELT_SOURCE_DIR) / "tests" / "fixtures" / "typing" /
                                          "heldout-sentences.tsv");
  ASSERT_FALSE(all.empty());
  // A few of each language, then Russian followed by Ukrainian in the same field's life. Only
  // sentences typed on letter keys: the Cyrillic letters on the English layout's punctuation
  // keys (б ю ж х ї є) are the engine's own open question; the benchmark types them all.
  std::vector<Sentence> chosen;
  int uk = 0, ru = 0, en = 0;
  for (const auto& s : all) {
    const auto typed = map_->typedText(map_->keysFor(s).value_or(std::vector<TypingRobot::Press>{}));
    if (typed.find_first_of(",.;'[]`\"<>:{}~") != std::string::npos) continue;
    if (s.language == "uk" && uk < 5) ++uk, chosen.push_back(s);
    if (s.language == "ru" && ru < 5) ++ru, chosen.push_back(s);
    if (s.language == "en" && en < 3) ++en, chosen.push_back(s);
    if (s.language == "mix") chosen.push_back(s);
  }
  typeAll(chosen, TypingRobot::Timing::human(), 3);
}

TEST_F(TypingRobotX11, ANewProcessWhoseWindowHasAClosedWindowsIdIsCorrected) {
  // X gives a closed window's id to the next client's window: the window of a new process is
  // corrected like any other, each time.
  const auto trials = prepare({{"uk", "привіт світ"}});
  ASSERT_EQ(trials.size(), 1u);
  std::mt19937 random(8);
  const std::string id = desktop_->activeWindow();
  ASSERT_FALSE(id.empty());
  typeAndCheck(trials[0], TypingRobot::Timing::human(), random, false);
  for (int window = 0; window < 2; ++window) {
    const pid_t closed = window_->pid();
    reopenWindow();
    ASSERT_NE(window_->pid(), closed);
    ASSERT_EQ(desktop_->activeWindow(), id) << "the new process's window has the closed one's id";
    typeAndCheck(trials[0], TypingRobot::Timing::human(), random, false);
  }
  EXPECT_EQ(log().find("live.refused reason=applier"), std::string::npos) << log();
}

TEST_F(TypingRobotX11, OneLetterWordsAroundCorrectedWordsAndSentencesInBothLanguagesComeOutAsMeant) {
  // A one-letter word before a corrected word goes with it (a replacement over both words), one
  // after it joins its run, the first Ukrainian word after Russian ones is Ukrainian, and a
  // Russian sentence after a Ukrainian one is Russian (and the other way round), also where its
  // first word reads alike in both and its second reads best in Russian ("А ты", not "А ті"), while
  // a Ukrainian one stays Ukrainian, its last word typed on the comma key ("був?"). Each word comes
  // out as meant, or as typed where the log says why (the sound way out on a starved desktop); no
  // key is lost. The first Ukrainian word after Russian ones («Привыт» read in their language) is
  // mended by the spelling dictionaries, which load at a low priority: on a busy desktop the words
  // are typed once they have.
  ASSERT_TRUE(testing::eventually([&] { return log().find("lexicon.loaded") != std::string::npos; }, 180s, 100ms))
      << log();
  const Sentence sentences[] = {
      {"uk", "я поїду до бабусі в село"},
      {"ru", "мы встали и пошли"},
      {"uk", "і я з тобою"},
      {"switch", "Вчера мы были дома Привіт як справи"},
      {"switch", "Привіт, як справи? Вчера мы были дома."},
      {"switch", "Я вдома. Мы были там вчера."},
      {"switch", "Я тебе чекала. А ты где был?"},
      {"uk", "Я тебе чекала. А ти де був?"},
  };
  std::mt19937 random(12);
  for (const Sentence& sentence : sentences) {
    const auto keys = map_->keysFor(sentence);
    ASSERT_TRUE(keys) << sentence.meant;
    const std::size_t logged = log().size();
    const auto result = testing::typeSentence(*robot_, *window_, "plain", *map_, *keys, sentence.meant,
                                              TypingRobot::Timing::human(), random, 4s);
    const std::string said = log().substr(logged);
    const auto got = testing::wordsOf(result.field);
    const auto meant = testing::wordsOf(sentence.meant);
    const auto typed = testing::wordsOf(map_->typedText(*keys));
    ASSERT_EQ(got.size(), meant.size()) << result.field;
    // Words left with one reason: a word, and the short words before it that would have gone
    // with it.
    std::size_t left = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (got[k] == meant[k]) continue;
      EXPECT_EQ(got[k], typed[k]) << "word " << k << " of «" << result.field << "»\n" << said;
      const bool takenAlong = k + 1 < got.size() && got[k + 1] != meant[k + 1] && typed[k].size() <= 3;
      if (!takenAlong) ++left;
    }
    EXPECT_LE(left, count(said, "live.invalidated reason=keysAhead") +
                        count(said, "live.invalidated reason=keysUnheld") +
                        count(said, "live.refused reason=confidence") + count(said, "live.leadDropped"))
        << "words left with no reason said in «" << result.field << "»\n"
        << said;
    EXPECT_EQ(result.keyErrors, 0) << result.field;
  }
}

TEST_F(TypingRobotX11, KeysTypedThroughTheCoreKeyboardAreNeverMixedIntoAReplacement) {
  // A remote desktop's server, an on-screen keyboard or xdotool, on the core keyboard as a
  // physical keyboard is. Rolled over at 30 ms a key, each word comes out corrected or exactly
  // as typed.
  auto core = TypingRobot::onCoreKeyboard(desktop_->display());
  ASSERT_TRUE(core) << core.error();
  const TypingRobot::Timing rollover{60, 100, 30, 30};
  const std::size_t before = log().size();
  typeAll({{"uk", "привіт світ як справи"}, {"ru", "привет мир как дела"}}, rollover, 8, core.value().get());
  EXPECT_NE(log().find("live.applied", before), std::string::npos) << "the core keyboard's keys are held";
  // The typist on a keyboard of its own is corrected again once it types alone.
  typeAll({{"uk", "привіт світ"}}, TypingRobot::Timing::human(), 9);
}

TEST_F(TypingRobotX11,
       TheNeverCorrectChordIsTakenOnlyWhileAChordCorrectionsPlateShowsAndStopsTheWordAtOnceAndAfterARestart) {
  const Sentence world{"uk", "світ"};
  EXPECT_TRUE(chordFree()) << "no plate, no chord of the program's";
  // A word corrected as it is typed shows no plate and takes no chord from the window.
  ASSERT_EQ(typeOnce(world, "світ", 4), "світ ") << log();
  EXPECT_TRUE(staysFree()) << "a live correction takes no chord";
  // Undone, then corrected by the correct chord: its plate offers the chord while it shows.
  ASSERT_TRUE(key("ctrl+alt+z"));
  ASSERT_TRUE(window_->waitForText("plain", "cdsn ", 5s)) << log();
  auto windows = visibleWindows();
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(window_->waitForText("plain", "світ ", 5s)) << log();
  ASSERT_TRUE(plateShows(windows)) << log();
  EXPECT_FALSE(chordFree()) << "the plate offers the chord while it shows";
  ASSERT_TRUE(key("ctrl+alt+e"));
  EXPECT_TRUE(testing::eventually([&] { return chordFree(); }, 3s)) << "the chord goes back with the plate";
  EXPECT_EQ(typeOnce(world, "cdsn", 5), "cdsn ") << "never corrected from the next word on";

  // Another word's plate: the chord is the program's for the plate's dwell only.
  ASSERT_EQ(typeOnce({"uk", "привіт"}, "привіт", 6), "привіт ");
  EXPECT_TRUE(chordFree());
  ASSERT_TRUE(key("ctrl+alt+z"));
  ASSERT_TRUE(window_->waitForText("plain", "ghbdsn ", 5s)) << log();
  windows = visibleWindows();
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(window_->waitForText("plain", "привіт ", 5s)) << log();
  ASSERT_TRUE(plateShows(windows)) << log();
  EXPECT_FALSE(chordFree());
  EXPECT_TRUE(testing::eventually([&] { return chordFree(); }, 6s)) << "released when the plate goes";

  // After a restart the rule still holds for the application in front.
  testing::terminate(*morvelt_);
  morvelt_.reset();
  launchMorvelt(programEnvironment("en"), "tap.started");
  ASSERT_TRUE(robot_->followFocus());
  EXPECT_EQ(typeOnce(world, "cdsn", 7), "cdsn ") << log();
}

// The program stopped (a debugger, a suspended laptop, a swapping machine) in the middle of its
// typing for longer than it holds the user's keys, while the user types on: each word comes out
// whole, corrected or as typed, every key once and in its order, and only a word replaced is
// told as applied. Stopped with the word selected and its replacement still to type, the keys
// went first and replaced the selection, the replacement after them.
TEST_F(TypingRobotX11, AProgramStoppedPastItsHoldInTheMiddleOfAReplacementLeavesEveryWordWhole) {
  auto made = TypingRobot::onCoreKeyboard(desktop_->display());
  ASSERT_TRUE(made) << made.error();
  auto& robot = *made.value();
  ASSERT_TRUE(robot.followFocus());
  ASSERT_TRUE(morvelt_);
  const pid_t program = morvelt_->pid;
  for (const auto& [typed, corrected] :
       {std::pair<std::string, std::string>{"ghbdsn", "привіт"}, {"Ghbdsn", "Привіт"}}) {
    ASSERT_TRUE(testing::emptyField(robot, *window_, "plain"));
    ProgramKeys keys(desktop_->display());
    ASSERT_TRUE(keys.ready());
    const std::size_t logged = log().size();
    ASSERT_TRUE(testing::typeText(robot, *map_, typed, 60ms));
    robot.send(65, true);  // the space
    robot.send(65, false);
    const bool stopped = keys.stopAtKey(program, 1, 3s);
    const auto since = std::chrono::steady_clock::now();
    // Typed on while the program sleeps, past the reserve its typing holds the keys for.
    const bool typedOn = stopped && testing::typeText(robot, *map_, "cdsn ", 60ms);
    std::this_thread::sleep_until(since + 3500ms);
    keys.wake(program);
    ASSERT_TRUE(stopped && typedOn) << log().substr(logged);
    const bool both = window_->waitForText("plain", corrected + " світ ", 4s);
    window_->poll(500ms);
    const std::string text = window_->text("plain");
    const std::string said = log().substr(logged);
    const std::vector<std::string> whole{corrected + " світ ", typed + " світ ", corrected + " cdsn ",
                                         typed + " cdsn "};
    EXPECT_TRUE(both || std::find(whole.begin(), whole.end(), text) != whole.end()) << "«" << text << "»\n" << said;
    const std::size_t replaced = (text.rfind(corrected, 0) == 0 ? 1 : 0) +
                                 (text.find("світ") != std::string::npos ? 1 : 0);
    EXPECT_EQ(count(said, "live.applied"), replaced) << "«" << text << "»\n" << said;
  }
}

// The program killed (kill -9, a crash) in the middle of its typing leaves what it held: its Shift
// down on the core keyboard's XTest keyboard (every key of the user's a capital; recorded on the
// root window while down), and the group it locked to type a Ukrainian word (recorded there while
// locked). Started again, it
// lets go of the Shift and locks the user's group back, as nobody chose another since.
TEST_F(TypingRobotX11, AProgramStartedAfterOneKilledInTheMiddleOfItsTypingGivesBackItsShiftAndTheGroup) {
  ASSERT_TRUE(morvelt_);
  ::kill(morvelt_->pid, SIGKILL);
  testing::terminate(*morvelt_);
  morvelt_.reset();
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection);
  xcb_connection_t* c = connection->get();
  ASSERT_TRUE(x11::setUpXkb(c));
  {
    // What it left, from a connection of its own that goes as the program's did.
    auto killed = x11::X11Connection::open(desktop_->display());
    ASSERT_TRUE(killed);
    xcb_connection_t* k = killed->get();
    ASSERT_TRUE(x11::setUpXkb(k));
    xcb_test_fake_input(k, XCB_KEY_PRESS, TypingRobot::shiftKeycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const std::uint8_t held[] = {TypingRobot::shiftKeycode};
    xcb_change_property(k, XCB_PROP_MODE_REPLACE, killed->root(), killed->atom("_MORVELT_HELD_KEYS"),
                        XCB_ATOM_CARDINAL, 8, 1, held);
    const auto atom =
        makeUniqueCPtr(xcb_intern_atom_reply(k, xcb_intern_atom(k, 0, 21, "_MORVELT_TYPING_GROUP"), nullptr));
    ASSERT_TRUE(atom);
    const std::uint32_t groups[2] = {0, 1};
    xcb_change_property(k, XCB_PROP_MODE_REPLACE, killed->root(), atom->atom, XCB_ATOM_CARDINAL, 32, 2, groups);
    xcb_xkb_latch_lock_state(k, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, 1, 0, 0, 0);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(k, xcb_get_input_focus(k), nullptr));
  }
  const auto shifted = [&] {
    const auto state = x11::xkbState(c);
    return state && (state->baseMods & XCB_MOD_MASK_SHIFT) != 0;
  };
  ASSERT_TRUE(shifted()) << "a Shift of XTest's stays down when its client goes";
  ASSERT_EQ(x11::xkbState(c)->lockedGroup, 1);

  launchMorvelt(programEnvironment("en"), "tap.started");
  EXPECT_TRUE(testing::eventually([&] { return !shifted(); }, 2s)) << "the Shift stays down";
  const auto state = x11::xkbState(c);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->lockedGroup, 0) << "the group stays locked";
  // A live word after it comes out as ever.
  ASSERT_TRUE(robot_->followFocus());
  EXPECT_EQ(typeOnce({"uk", "привіт"}, "привіт", 3), "привіт ") << log();
}

}  // namespace
}  // namespace morvelt::ui

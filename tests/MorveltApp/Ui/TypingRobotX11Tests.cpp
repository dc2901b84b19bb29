// Live correction under a person's typing (TypingRobotDesktopTest.h): the space held long after
// a corrected word, fast bursts that run into the replacement, held-out sentences and those that
// switch between Russian and Ukrainian, a new process's window that X gave a closed window's id,
// keys typed through the core XTest keyboard, the never-correct chord of a correction's plate,
// and the program stopped in the middle of its typing.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "Platform/Linux/X11/XcbKeyboard.h"
#include "Platform/Linux/X11/XcbXkb.h"

#include <random>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "TypingRobotDesktopTest.h"
#include "support/Eventually.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;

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
  auto made = TypingRobot::onCoreKeyboard(desktop_->display());
  ASSERT_TRUE(made) << made.error();
  auto& robot = *made.value();
  ASSERT_TRUE(robot.followFocus());
  robot.setKeyRepeat(true);
  robot.sync();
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
  // key is lost.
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
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(window_->waitForText("plain", "світ ", 5s)) << log();
  EXPECT_TRUE(testing::eventually([&] { return !chordFree(); }, 3s)) << "the plate offers the chord while it shows";
  ASSERT_TRUE(key("ctrl+alt+e"));
  EXPECT_TRUE(testing::eventually([&] { return chordFree(); }, 3s)) << "the chord goes back with the plate";
  EXPECT_EQ(typeOnce(world, "cdsn", 5), "cdsn ") << "never corrected from the next word on";

  // Another word's plate: the chord is the program's for the plate's dwell only.
  ASSERT_EQ(typeOnce({"uk", "привіт"}, "привіт", 6), "привіт ");
  EXPECT_TRUE(chordFree());
  ASSERT_TRUE(key("ctrl+alt+z"));
  ASSERT_TRUE(window_->waitForText("plain", "ghbdsn ", 5s)) << log();
  ASSERT_TRUE(key("ctrl+alt+k"));
  ASSERT_TRUE(window_->waitForText("plain", "привіт ", 5s)) << log();
  EXPECT_TRUE(testing::eventually([&] { return !chordFree(); }, 3s));
  EXPECT_TRUE(testing::eventually([&] { return chordFree(); }, 6s)) << "released when the plate goes";

  // After a restart the rule still holds for the application in front.
  testing::terminate(*morvelt_);
  morvelt_.reset();
  launchMorvelt(programEnvironment("en"), "tap.started");
  ASSERT_TRUE(robot_->followFocus());
  EXPECT_EQ(typeOnce(world, "cdsn", 7), "cdsn ") << log();
}

// Watches the program's own key presses: those of the core keyboard's XTest keyboard, which it
// types through (the robot types on the core keyboard's own keyboard).
class ProgramKeys {
 public:
  explicit ProgramKeys(const std::string& display) : connection_(x11::X11Connection::open(display)) {
    if (!connection_) return;
    xcb_connection_t* c = connection_->get();
    const auto opcode = connection_->extensionOpcode("XInputExtension");
    if (!opcode) return;
    opcode_ = *opcode;
    (void)makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    const auto devices =
        makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!devices) return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
      const std::string name(xcb_input_xi_device_info_name(it.data),
                             static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
      if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name == "Virtual core XTEST keyboard") {
        device_ = it.data->deviceid;
      }
    }
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } mask{{device_, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    xcb_input_xi_select_events(c, connection_->root(), 1, &mask.head);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  [[nodiscard]] bool ready() const { return connection_ && device_ != 0; }
  // Stops `program` (SIGSTOP) at its first key press from now: the server serves nobody else
  // until it is stopped, so it stops before its text (which begins with a question to the
  // server), the word selected or its Shift still down. False when no key came in `timeout`.
  bool stopAtFirstKey(pid_t program, std::chrono::milliseconds timeout) {
    if (!waitFor(1, timeout)) return false;
    xcb_connection_t* c = connection_->get();
    xcb_grab_server(c);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const bool stopped = ::kill(program, SIGSTOP) == 0;
    xcb_ungrab_server(c);
    xcb_flush(c);
    return stopped;
  }
  // Lets `program` go on (SIGCONT) while the server serves nobody else for a moment: all its
  // threads wake to what they were doing and ask the server at once, as on a machine that wakes.
  void wake(pid_t program) {
    xcb_connection_t* c = connection_->get();
    xcb_grab_server(c);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ::kill(program, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    xcb_ungrab_server(c);
    xcb_flush(c);
  }
  // Waits for the `n`-th key press from now; false when fewer came within `timeout`.
  bool waitFor(int n, std::chrono::milliseconds timeout) {
    xcb_connection_t* c = connection_->get();
    const auto until = std::chrono::steady_clock::now() + timeout;
    int seen = 0;
    while (seen < n) {
      while (auto event = makeUniqueCPtr(xcb_poll_for_event(c))) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC && ge->extension == opcode_ &&
            ge->event_type == XCB_INPUT_RAW_KEY_PRESS && ++seen == n) {
          return true;
        }
      }
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd fd{connection_->fileDescriptor(), POLLIN, 0};
      (void)::poll(&fd, 1, 5);
    }
    return true;
  }

 private:
  std::unique_ptr<x11::X11Connection> connection_;
  std::uint8_t opcode_ = 0;
  std::uint16_t device_ = 0;
};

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
    const bool stopped = keys.stopAtFirstKey(program, 3s);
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

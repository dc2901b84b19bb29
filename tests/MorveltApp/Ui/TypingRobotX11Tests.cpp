// Live correction under a person's typing (TypingRobotDesktopTest.h): the space held long after
// a corrected word, fast bursts that run into the replacement, held-out sentences and those that
// switch between Russian and Ukrainian, a new process's window that X gave a closed window's id,
// keys typed through the core XTest keyboard, and the never-correct chord of a correction's plate.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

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

}  // namespace
}  // namespace morvelt::ui

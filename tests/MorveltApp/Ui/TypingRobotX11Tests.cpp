// Live correction under a person's typing: a typing robot with a keyboard of its own types
// sentences of held-out text on the English layout into the Qt test window (keys held 40 to
// 160 ms, presses 30 to 250 ms apart, the next key often down before the last is up, Shift held
// across capitals), and after each sentence the field must hold exactly what `--check` makes of
// the same keys, with no key lost, doubled, re-cased or out of order: the space held long after
// a corrected word, fast bursts that run into the replacement, and the sentences that switch
// from Russian to Ukrainian.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "ProgramDesktopTest.h"
#include "support/Eventually.h"
#include "support/TypingTrial.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::KeyboardMap;
using testing::Sentence;
using testing::TypingRobot;

class TypingRobotX11 : public ProgramDesktopTest {
 protected:
  void SetUp() override {
    startDesktop({"plain"});
    writeSettings(R"({"live-correction-opt-in.v1": true})");
    desktop_->xdotool({"mousemove", "1", "1"});
    launchMorvelt(programEnvironment("en"), "tap.started");
    auto robot = TypingRobot::start(desktop_->display());
    ASSERT_TRUE(robot) << robot.error();
    robot_ = std::move(robot.value());
    ASSERT_TRUE(robot_->followFocus());
    map_ = KeyboardMap::threeLanguage();
    ASSERT_NE(map_, nullptr);
  }
  void TearDown() override {
    robot_.reset();
    ProgramDesktopTest::TearDown();
  }

  struct Case {
    std::vector<TypingRobot::Press> keys;
    std::string typed;
  };
  Case keysOf(const Sentence& sentence) const {
    const auto keys = map_->keysFor(sentence);
    EXPECT_TRUE(keys) << sentence.meant;
    return {keys.value_or(std::vector<TypingRobot::Press>{}),
            map_->typedText(keys.value_or(std::vector<TypingRobot::Press>{}))};
  }
  // Types each sentence and expects the field to hold, word by word, what `--check` makes of the
  // word's keys, alone or after the words typed before it (the live path's language memory may
  // settle a Ukrainian-or-Russian word either way), with no key lost or out of order.
  void typeAll(const std::vector<Sentence>& sentences, const TypingRobot::Timing& timing, unsigned seed) {
    typeAll(*robot_, sentences, timing, seed);
  }
  void typeAll(TypingRobot& robot, const std::vector<Sentence>& sentences, const TypingRobot::Timing& timing,
               unsigned seed) {
    std::vector<Case> cases;
    std::vector<std::string> typed;
    for (const auto& s : sentences) {
      cases.push_back(keysOf(s));
      typed.push_back(cases.back().typed);
    }
    const auto alone = testing::wordByWordExpectations(typed, desktop_->environment());
    const auto inContext = testing::prefixExpectations(typed, desktop_->environment());
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto a = alone.find(cases[i].typed);
      const auto c = inContext.find(cases[i].typed);
      ASSERT_TRUE(a != alone.end() && c != inContext.end()) << "--check gave nothing for " << cases[i].typed;
      const std::size_t logged = log().size();
      const auto result = testing::typeSentence(robot, *window_, "plain", *map_, cases[i].keys, c->second, timing,
                                                random, 4s);
      const auto got = words(result.field);
      const auto one = words(a->second);
      const auto other = words(c->second);
      const auto keyed = words(cases[i].typed);
      const std::string said = log().substr(logged);
      bool exact = result.field.size() > 1 && result.field.back() == ' ' && got.size() == one.size() &&
                   got.size() == keyed.size();
      // A word may be left as typed, the program's sound way out on a starved desktop, only when
      // the log says why: a key of the user's got through before the hold (keysAhead), the keys
      // could not be held (keysUnheld), or the caret check could not confirm the word in time.
      // One such line for each word left.
      std::size_t left = 0;
      for (std::size_t k = 0; exact && k < got.size(); ++k) {
        if (got[k] == one[k] || got[k] == other[k]) continue;
        exact = got[k] == keyed[k];
        ++left;
      }
      exact = exact && left <= count(said, "live.invalidated reason=keysAhead") +
                                   count(said, "live.invalidated reason=keysUnheld") +
                                   count(said, "live.refused reason=confidence");
      if (exact && left > 0) std::cout << "left as typed, as the log says: «" << result.field << "»\n" << said;
      EXPECT_TRUE(exact) << "typed «" << cases[i].typed << "», --check «" << a->second << "» or «" << c->second
                         << "», the field «" << result.field << "»\n"
                         << said;
      EXPECT_EQ(result.keyErrors, 0) << "keys lost or out of order in «" << result.field << "»";
    }
  }
  static std::size_t count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  }
  static std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }

  // Types one sentence with a person's timing; the field's text after it settles.
  std::string typeOnce(const Sentence& sentence, const std::string& expected, unsigned seed) {
    std::mt19937 random(seed);
    const auto c = keysOf(sentence);
    return testing::typeSentence(*robot_, *window_, "plain", *map_, c.keys, expected, TypingRobot::Timing::human(),
                                 random, 4s)
        .field;
  }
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

  std::unique_ptr<TypingRobot> robot_;
  std::unique_ptr<KeyboardMap> map_;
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

TEST_F(TypingRobotX11, KeysTypedThroughTheKeyboardTheProgramTypesThroughAreNeverMixedIntoAReplacement) {
  // A remote desktop's server, an on-screen keyboard or xdotool: keys the program cannot hold
  // back from its own typing. Rolled over at 30 ms a key, each word comes out corrected or
  // exactly as typed.
  auto core = TypingRobot::onCoreKeyboard(desktop_->display());
  ASSERT_TRUE(core) << core.error();
  const TypingRobot::Timing rollover{60, 100, 30, 30};
  typeAll(*core.value(), {{"uk", "привіт світ як справи"}, {"ru", "привет мир как дела"}}, rollover, 8);
  // The typist on a keyboard of its own is corrected again once it types alone.
  typeAll({{"uk", "привіт світ"}}, TypingRobot::Timing::human(), 9);
}

TEST_F(TypingRobotX11, TypingBesideBusyLoopsOnEveryCoreDamagesNoText) {
  // A busy desktop: the program, the window, the server and the desktop's services all wait
  // for a processor. Words may be left as typed (the log says why), none is damaged.
  std::atomic<bool> stop{false};
  std::vector<std::thread> hogs;
  for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i) {
    hogs.emplace_back([&stop] {
      volatile std::uint64_t n = 0;
      while (!stop.load(std::memory_order_relaxed)) n = n + 1;
    });
  }
  typeAll({{"uk", "привіт світ як справи"}, {"ru", "привет мир как дела"}}, TypingRobot::Timing::fast(), 10);
  stop = true;
  for (auto& hog : hogs) hog.join();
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

TEST_F(TypingRobotX11, TheNeverCorrectChordIsTakenOnlyWhileThePlateShowsAndStopsTheWordAtOnceAndAfterARestart) {
  const Sentence world{"uk", "світ"};
  EXPECT_TRUE(chordFree()) << "no plate, no chord of the program's";
  ASSERT_EQ(typeOnce(world, "світ", 4), "світ ") << log();
  EXPECT_FALSE(chordFree()) << "the plate offers the chord while it shows";
  ASSERT_TRUE(key("ctrl+alt+e"));
  EXPECT_TRUE(testing::eventually([&] { return chordFree(); }, 3s)) << "the chord goes back with the plate";
  EXPECT_EQ(typeOnce(world, "cdsn", 5), "cdsn ") << "never corrected from the next word on";

  // Another word's plate: the chord is the program's for the plate's dwell only.
  ASSERT_EQ(typeOnce({"uk", "привіт"}, "привіт", 6), "привіт ");
  EXPECT_FALSE(chordFree());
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

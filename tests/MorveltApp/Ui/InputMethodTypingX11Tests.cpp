// Live correction and the hot keys where an input method stands in the key path, set up as
// GNOME (IBus) and KDE (Fcitx 5) set it up: the application hands each key to the input method's
// daemon and acts on its answer later. Firefox then took a burst of Shift+Left presses as fewer,
// and the first letters of a word stayed in front of its replacement («ZЯ прийду», logged
// applied). GNOME Text Editor (GTK 4) with IBus took the user's keys given back at once after a
// replacement in backwards («nsdc» for «cdsn»). Chromium takes such keys in their order and
// shows no field to read: it is typed into as without an input method. Typed at a person's
// timing on the core keyboard, as a physical keyboard types: every word comes out corrected
// whole or as typed, and every key once, in its order.

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <random>
#include <thread>

#include "ProgramKeys.h"
#include "TypingRobotDesktopTest.h"
#include "support/Eventually.h"
#include "support/Process.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::InputMethodKind;
using testing::TypingApplication;

struct Setup {
  TypingApplication application;
  InputMethodKind inputMethod;
};

class InputMethodTypingX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<Setup> {
 protected:
  void SetUp() override {
    inputMethod_ = GetParam().inputMethod;
    startTypingInto(testing::WindowManagerKind::openbox, GetParam().application, true);
    if (!HasFatalFailure()) warmUp();
  }
  // The first keys into a new window wait for the input method's answers there, and GNOME Text
  // Editor's module takes keys that come faster than its answers out of order, the program running
  // or not («hgbdsn» for the first word on a busy desktop): the field is typed into once it has
  // shown a key, then emptied.
  void warmUp() {
    ASSERT_TRUE(testing::typeText(*robot_, *map_, "x", 40ms));
    ASSERT_TRUE(field().waitForText("plain", "x", 20s)) << "the field shows a key typed: «" << field().text("plain")
                                                         << "»\n" << log();
    ASSERT_TRUE(testing::emptyField(*robot_, field(), "plain"));
  }
};

TEST_P(InputMethodTypingX11, EveryWordIsCorrectedWholeAndEveryKeyArrivesOnceInItsOrder) {
  const auto trials = prepare({{"uk", "Я прийду до тебе в суботу, і ми поговоримо."},
                               {"ru", "Привет, как дела? Давно не виделись."},
                               {"uk", "сьогодні гарна погода"}});
  std::mt19937 random(66);
  for (const auto& trial : trials) {
    const std::size_t from = log().size();
    const auto result = typeAndCheck(trial, TypingRobot::Timing::human(), random, true, robot_.get());
    const std::string said = log().substr(from);
    EXPECT_NE(said.find("live.applied"), std::string::npos) << result.field << "\n" << said;
  }
}

// Typed a key at a time, each once the field shows it (a key the program holds for a replacement
// shows once given back): GNOME Text Editor's module with IBus takes keys that come faster than
// its answers out of order on a busy desktop, the program running or not («hgbdsn», «nsdc» for
// «cdsn»). A hot key refused, the field unreadable in time (and logged so), is pressed again.
TEST_P(InputMethodTypingX11, TheHotKeysUndoAndCorrectTheLastWordWhole) {
  if (GetParam().application == TypingApplication::chromium) {
    GTEST_SKIP() << "Chromium started as most people start it shows no text to correct by the hot key";
  }
  for (const char k : std::string("ghbdsn cdsn ")) {
    ASSERT_TRUE(testing::typeText(*robot_, *map_, std::string(1, k), 40ms));
    (void)testing::eventually(
        [&] {
          field().poll(10ms);
          const std::string text = field().text("plain");
          return !text.empty() && text.back() == k;
        },
        5s);
  }
  (void)field().waitForText("plain", "привіт світ ", 5s);
  field().poll(1s);
  const std::string typed = field().text("plain");
  // On a busy desktop a word may be left as typed, its selection not shown in time (and logged
  // so); the hot keys act on the last word, corrected by its chord where it was left.
  const std::string first = typed.substr(0, typed.find(' ') + 1);
  const std::string last = typed.substr(first.size());
  ASSERT_TRUE((first == "привіт " || first == "ghbdsn ") && (last == "світ " || last == "cdsn ") &&
              (typed == "привіт світ " || log().find("live.refused") != std::string::npos))
      << typed << "\n" << log();
  const auto press = [&](const std::string& chord, const std::string& text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::size_t from = log().size();
      if (!key(chord)) return false;
      if (field().waitForText("plain", text, 5s)) return true;
      if (log().find(".refused", from) == std::string::npos) return false;
    }
    return false;
  };
  if (last == "cdsn ") {
    ASSERT_TRUE(press("ctrl+alt+k", first + "світ ")) << log();
  }
  EXPECT_TRUE(press("ctrl+alt+z", first + "cdsn ")) << log();
  EXPECT_TRUE(press("ctrl+alt+k", first + "світ ")) << log();
  EXPECT_TRUE(press("ctrl+alt+z", first + "cdsn ")) << log();
}

// The program stopped (a debugger, a swapping machine) for seconds in the middle of a stepped
// replacement, past the reserve its typing holds the user's keys for, and again right after it
// woke, while the user types on:
// the word comes out corrected whole or as typed, never in part, and the user's keys follow it
// once, in their order. The keys held meanwhile stopped the typing part-way, and went into the
// middle of the word («присвіт»).
TEST_P(InputMethodTypingX11, AProgramStoppedInTheMiddleOfAReplacementLeavesTheWordWhole) {
  if (GetParam().application == TypingApplication::chromium) {
    GTEST_SKIP() << "Chromium is typed into as without an input method";
  }
  ASSERT_TRUE(morvelt_);
  const pid_t program = morvelt_->pid;
  // The program's key presses: Shift, Ctrl and Left (the word and its space selected at once), then
  // the replacement's letters. Stopped with the word selected, and after its second and fifth letter.
  for (const int stopAt : {3, 5, 8}) {
    ASSERT_TRUE(testing::emptyField(*robot_, field(), "plain"));
    ProgramKeys keys(desktop_->display());
    ASSERT_TRUE(keys.ready());
    const std::size_t logged = log().size();
    ASSERT_TRUE(testing::typeText(*robot_, *map_, "ghbdsn ", 60ms));
    const bool stopped = keys.stopAtKey(program, stopAt, 5s);
    const auto since = std::chrono::steady_clock::now();
    const bool typedOn = stopped && testing::typeText(*robot_, *map_, "cdsn ", 60ms);
    std::this_thread::sleep_until(since + 3500ms);
    if (stopped) keys.wake(program);
    // Held up again at its next key, past the moment its hold gives the typing once woken.
    if (stopped && keys.stopAtKey(program, 1, 2s)) {
      std::this_thread::sleep_for(1500ms);
      keys.wake(program);
    }
    if (!stopped) {
      // A word left as typed before the stop (its selection not shown in time) types fewer keys.
      EXPECT_NE(log().substr(logged).find("live.refused"), std::string::npos) << log().substr(logged);
      continue;
    }
    ASSERT_TRUE(typedOn) << log().substr(logged);
    (void)field().waitForText("plain", "привіт світ ", 6s);
    field().poll(1s);
    const std::string text = field().text("plain");
    const std::string said = log().substr(logged);
    const std::vector<std::string> whole{"привіт світ ", "ghbdsn світ ", "привіт cdsn ", "ghbdsn cdsn "};
    EXPECT_NE(std::find(whole.begin(), whole.end(), text), whole.end()) << "stopped at key " << stopAt << ": «"
                                                                        << text << "»\n" << said;
    EXPECT_EQ(count(said, "live.applied"),
              (text.rfind("привіт", 0) == 0 ? 1U : 0U) + (text.find("світ") != std::string::npos ? 1U : 0U))
        << "«" << text << "»\n" << said;
  }
}

// Beside busy loops at twice the cores, with IBus: the keys a hold kept go back a key at a time,
// each once the field showed the one before. Sent 30 ms apart with no check, GNOME Text Editor
// scrambled them («rrf fktl& fLdyj» for «rfr ltkf& Lfdyj»), and KWrite and Kate put «ctx x» for
// «ctx»; Qt 5, given them from the keyboard the program typed through, forgot the group
// («Lякую» for «Дякую»; the locks: CapsLockX11). Every key once, in its order; every word
// corrected whole or left as typed. (GNOME Text Editor's own module takes the typist's keys out of
// order there, the program running or not, even 200-300 ms apart: «BVH» for «VBH», «. ?» for
// «.? », no word held. It is measured against the same keys without the program on the bench.)
class InputMethodTypingLoadX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<TypingApplication> {
 protected:
  void SetUp() override {
    inputMethod_ = InputMethodKind::ibus;
    startTypingInto(testing::WindowManagerKind::openbox, GetParam(), true);
  }
};

TEST_P(InputMethodTypingLoadX11, BesideBusyLoopsEveryKeyGivenBackArrivesOnceInItsOrder) {
  const auto trials = prepare({{"uk", "Дякую, я прийду до тебе в суботу, і ми поговоримо."},
                               {"ru", "Привет, как дела? Давно не виделись, рада тебя видеть."},
                               {"uk", "сьогодні гарна погода, ходімо гуляти"}});
  const testing::CpuHogs hogs(2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  std::mt19937 random(70);
  for (const auto& trial : trials) {
    const std::size_t from = log().size();
    const auto result = testing::typeSentence(*robot_, field(), "plain", *map_, trial.keys, trial.expected.text(),
                                              TypingRobot::Timing::human(), random, std::chrono::seconds(4));
    const auto got = testing::wordsOf(result.field);
    const auto keyed = testing::wordsOf(trial.typed);
    const std::string said = log().substr(from);
    EXPECT_EQ(result.keyErrors, 0) << "keys lost or out of order in «" << result.field << "»\n" << said;
    ASSERT_EQ(got.size(), keyed.size()) << result.field << "\n" << said;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_TRUE(trial.expected.accepts(k, got[k]) || got[k] == keyed[k])
          << "«" << got[k] << "» in «" << result.field << "», typed «" << trial.typed << "»\n" << said;
    }
  }
}

// A quit (the session ending, the terminal closed: SIGHUP) while the keys the user typed during a
// replacement are kept: the program stopped in the middle of its typing, the user types on, and
// the signal comes as it wakes. The keys went back a key at a time, and the quit ended the program
// with some still queued: one of them was lost («cds» for «cdsn»), nothing logged. Every key
// typed arrives once, in its order, the word before them whole, and the program ends with
// status 0, having said what it gave back.
// (The editor with IBus, as beside busy loops.)
class InputMethodQuitX11 : public InputMethodTypingLoadX11 {};

TEST_P(InputMethodQuitX11, AQuitDuringAReplacementGivesBackEveryKeyTyped) {
  ASSERT_TRUE(morvelt_);
  const pid_t program = morvelt_->pid;
  ASSERT_TRUE(testing::emptyField(*robot_, field(), "plain"));
  ProgramKeys keys(desktop_->display());
  ASSERT_TRUE(keys.ready());
  const std::size_t logged = log().size();
  ASSERT_TRUE(testing::typeText(*robot_, *map_, "ghbdsn ", 60ms));
  // Among the replacement's letters (Shift, Ctrl and Left selecting the word and its space, then
  // the letters).
  const bool stopped = keys.stopAtKey(program, 6, 5s);
  if (!stopped) {
    // A word left as typed (its selection not shown in time) types fewer keys.
    ASSERT_NE(log().substr(logged).find("live.refused"), std::string::npos) << log().substr(logged);
    GTEST_SKIP() << "the word was left as typed before the program could be stopped in its typing";
  }
  const bool typedOn = testing::typeText(*robot_, *map_, "cdsn z", 60ms);
  ::kill(program, SIGHUP);
  keys.wake(program);
  ASSERT_TRUE(typedOn) << log().substr(logged);
  ASSERT_TRUE(testing::eventually([&] { return !testing::isRunning(*morvelt_); }, 15s)) << log().substr(logged);
  (void)field().waitForText("plain", "привіт cdsn z", 3s);
  field().poll(1s);
  const std::string text = field().text("plain");
  const std::string said = log().substr(logged);
  EXPECT_TRUE(text == "привіт cdsn z" || text == "ghbdsn cdsn z") << "«" << text << "»\n" << said;
  EXPECT_NE(said.find("app.signal name=SIGHUP"), std::string::npos) << said;
}

// A selection replaced by the hot keys (converted by the line chord, a transform from its menu)
// while the program is stopped for seconds in the middle of its typing, or the editor is (its keys
// then show seconds late, two of them waiting together and put in backwards), the user typing a
// key meanwhile into the transform: the text comes out as it was or replaced whole, never in
// part, a conversion applied is undone whole, and the next key replaces none of it. The take-back of a
// transform the editor held up left «hell ox» for «aGVsbG8gd29ybGQ=x»; a conversion came out
// short («Привіт, як справи? Ми ходимо до ха») and a transform left an unfinished encoding in
// place of the line, each with nothing to undo.
class InputMethodSelectionX11 : public InputMethodTypingLoadX11 {
 protected:
  // A chord pressed on the user's keyboard (X keycodes), its keys up in the reverse order.
  void chord(const std::vector<std::uint8_t>& keys) {
    std::vector<TypingRobot::Event> events;
    std::chrono::microseconds at{0};
    for (const std::uint8_t k : keys) events.push_back({at += 40ms, k, true});
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) events.push_back({at += 40ms, *k, false});
    (void)robot_->play(events);
  }
};

TEST_P(InputMethodSelectionX11, AReplacementOfASelectionStoppedPartWayEndsWholeOrNotAtAll) {
  constexpr std::uint8_t control = 37, alt = 64, a = 38, l = 46, t = 28, v = 55, z = 52, down = 116, enter = 36;
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> result;  // the transform's; a conversion's is read from the log
    std::vector<int> stops;              // the program's key presses it is stopped at
    // The editor stopped instead, for less time: the program's keys show seconds late.
    bool editor = false;
  };
  const Case cases[] = {
      {"the selection converted", "hello world, this is fine", std::nullopt, {3, 14}},
      {"a transform", "aGVsbG8gd29ybGQ=", "hello world", {2, 7}},
      {"the selection converted, the editor held up", "hello world, this is fine", std::nullopt, {6}, true},
      {"a transform, the editor held up", "aGVsbG8gd29ybGQ=", "hello world", {5}, true},
  };
  ASSERT_TRUE(morvelt_);
  const pid_t program = morvelt_->pid;
  const auto said = [&](std::size_t from, const std::string& line) {
    return log().substr(from).find(line) != std::string::npos;
  };
  for (const Case& c : cases) {
    for (const int stopAt : c.stops) {
      const std::string where = std::string(c.what) + ", stopped at key " + std::to_string(stopAt);
      ASSERT_TRUE(testing::emptyField(*robot_, field(), "plain"));
      // Pasted: GNOME Text Editor's module takes a typist's keys out of order on a busy desktop.
      copy(c.text);
      chord({control, v});
      ASSERT_TRUE(field().waitForText("plain", c.text, 10s)) << where << ": «" << field().text("plain") << "»";
      dropCopies();
      ProgramKeys keys(desktop_->display());
      ASSERT_TRUE(keys.ready());
      const std::size_t logged = log().size();
      chord({control, a});
      if (c.result) {
        const auto before = visibleWindows().size();
        chord({control, alt, t});
        ASSERT_TRUE(testing::eventually([&] { return visibleWindows().size() > before; }, 30s)) << "the menu opens";
        std::this_thread::sleep_for(300ms);
        chord({down});
        chord({enter});
      } else {
        chord({control, alt, l});
      }
      const pid_t held = c.editor ? target_->pid() : program;
      const bool stopped = keys.stopAtKey(held, stopAt, 10s);
      const std::string done = c.result ? "transform." : "selection.";
      if (!stopped) {
        // Refused before it typed that many keys (the selection not read in time): the text as
        // it was, the user's selection standing.
        ASSERT_TRUE(testing::eventually([&] { return said(logged, done + "refused"); }, 20s)) << log().substr(logged);
        EXPECT_EQ(field().text("plain"), c.text) << where;
        continue;
      }
      // During a transform the user types on meanwhile: the key comes after the text, and
      // replaces none of it. A conversion is undone right after.
      const auto since = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(500ms);
      const bool typedOn = c.result && testing::typeText(*robot_, *map_, "x", 40ms);
      std::this_thread::sleep_until(since + (c.editor ? 2500ms : 3500ms));
      keys.wake(held);
      ASSERT_TRUE(typedOn || !c.result);
      ASSERT_TRUE(testing::eventually([&] { return said(logged, done + "applied") || said(logged, done + "refused"); },
                                      30s))
          << where << "\n" << log().substr(logged);
      const bool applied = said(logged, done + "applied");
      std::string text = applied && c.result ? *c.result : c.text;
      if (applied && !c.result) {
        // Converted whole: the undo chord gives the text back (a refused undo leaves the text and
        // the correction to undo as they were: tried again).
        field().poll(1s);
        for (int attempt = 0; attempt < 3 && field().text("plain") != c.text; ++attempt) {
          const std::size_t asked = log().size();
          chord({control, alt, z});
          (void)testing::eventually([&] { return said(asked, "revert."); }, 30s);
          (void)field().waitForText("plain", c.text, said(asked, "revert.applied") ? 5s : 1s);
        }
        EXPECT_EQ(field().text("plain"), c.text) << where << ": undone\n" << log().substr(logged);
      }
      if (!typedOn) {
        ASSERT_TRUE(testing::typeText(*robot_, *map_, "x", 40ms));
      }
      (void)field().waitForText("plain", text + "x", 10s);
      field().poll(1s);
      EXPECT_EQ(field().text("plain"), text + "x") << where << (applied ? "" : ": as it was") << "\n"
                                                   << log().substr(logged);
    }
  }
}

// An undo of a converted selection stopped part-way, the user typing a key meanwhile: the program
// stopped among its keys, or the editor (the program's selection then shows late or not in time).
// A refused undo in Firefox with IBus left part of the line selected («к справи? Ми ходимо до
// хати.»), for the next key to replace. The text comes out as converted or undone whole, and the
// user's key after it, replacing nothing.
class InputMethodUndoX11 : public InputMethodSelectionX11 {};

TEST_P(InputMethodUndoX11, AnUndoStoppedPartWayLeavesTheTextWholeAndNothingSelected) {
  constexpr std::uint8_t control = 37, alt = 64, a = 38, l = 46, v = 55, z = 52;
  const std::string original = "ghbdsn cdsn", converted = "привіт світ";
  struct Case {
    const char* what;
    bool editor;  // the editor stopped, for less time, instead of the program
    int stopAt;   // among the undo's key presses: Shift, then a Shift+Left for each character
  };
  const Case cases[] = {{"the program stopped", false, 4}, {"the editor stopped", true, 4}};
  ASSERT_TRUE(morvelt_);
  const auto said = [&](std::size_t from, const std::string& line) {
    return log().substr(from).find(line) != std::string::npos;
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testing::emptyField(*robot_, field(), "plain"));
    copy(original);
    chord({control, v});
    ASSERT_TRUE(field().waitForText("plain", original, 10s)) << c.what << ": «" << field().text("plain") << "»";
    dropCopies();
    const std::size_t converting = log().size();
    chord({control, a});
    chord({control, alt, l});
    ASSERT_TRUE(testing::eventually(
        [&] { return said(converting, "selection.applied") || said(converting, "selection.refused"); }, 30s))
        << log().substr(converting);
    if (!said(converting, "selection.applied") || !field().waitForText("plain", converted, 5s)) {
      std::cout << c.what << ": the conversion was refused, nothing to undo\n" << log().substr(converting);
      continue;
    }
    ProgramKeys keys(desktop_->display());
    ASSERT_TRUE(keys.ready());
    const std::size_t logged = log().size();
    chord({control, alt, z});
    const pid_t held = c.editor ? target_->pid() : morvelt_->pid;
    const bool stopped = keys.stopAtKey(held, c.stopAt, 10s);
    const auto since = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(500ms);
    const bool typedOn = testing::typeText(*robot_, *map_, "x", 40ms);
    if (stopped) {
      std::this_thread::sleep_until(since + (c.editor ? 2500ms : 3500ms));
      keys.wake(held);
    }
    ASSERT_TRUE(typedOn);
    ASSERT_TRUE(testing::eventually([&] { return said(logged, "revert."); }, 30s)) << c.what << "\n"
                                                                                   << log().substr(logged);
    const std::string expected = (said(logged, "revert.applied") ? original : converted) + "x";
    (void)field().waitForText("plain", expected, 10s);
    field().poll(1s);
    EXPECT_EQ(field().text("plain"), expected) << c.what << (stopped ? "" : ", not stopped") << "\n"
                                               << log().substr(logged);
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, InputMethodUndoX11, ::testing::Values(TypingApplication::firefox),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           return testing::typingApplicationName(param.param);
                         });

INSTANTIATE_TEST_SUITE_P(Editors, InputMethodSelectionX11, ::testing::Values(TypingApplication::gnomeTextEditor),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           std::string name = testing::typingApplicationName(param.param);
                           std::erase(name, '-');
                           return name;
                         });

// GNOME Text Editor (GTK 4) with IBus takes keys given back at once in backwards («привіт z nsdc»).
INSTANTIATE_TEST_SUITE_P(Editors, InputMethodQuitX11, ::testing::Values(TypingApplication::gnomeTextEditor),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           std::string name = testing::typingApplicationName(param.param);
                           std::erase(name, '-');
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Editors, InputMethodTypingLoadX11,
                         ::testing::Values(TypingApplication::kwrite, TypingApplication::kate),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           std::string name = testing::typingApplicationName(param.param);
                           std::erase(name, '-');
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Applications, InputMethodTypingX11,
    ::testing::Values(Setup{TypingApplication::firefox, InputMethodKind::ibus},
                      Setup{TypingApplication::firefox, InputMethodKind::fcitx5},
                      Setup{TypingApplication::gnomeTextEditor, InputMethodKind::ibus},
                      Setup{TypingApplication::chromium, InputMethodKind::ibus}),
    [](const ::testing::TestParamInfo<Setup>& param) {
      std::string name = testing::typingApplicationName(param.param.application) + "_" +
                         testing::inputMethodName(param.param.inputMethod);
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace morvelt::ui

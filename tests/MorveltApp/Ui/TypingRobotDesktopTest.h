#pragma once
// The typing robot's desktop: the program running with live correction on, the Qt test window,
// and a typing robot with a keyboard of its own that types sentences on the English layout with
// a person's timing (keys held 40 to 160 ms, presses 30 to 250 ms apart, the next key often down
// before the last is up, Shift held across capitals). After each sentence the field must hold,
// word by word, what `--check` makes of the same keys, with no key lost, doubled, re-cased or
// out of order. A test of another window manager and application starts its own desktop and sets
// `target_` (tests/support/TypingTarget.h), whose field the sentences go to.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ProgramDesktopTest.h"
#include "support/TypingTarget.h"
#include "support/TypingTrial.h"

namespace morvelt::ui {

class TypingRobotDesktopTest : public ProgramDesktopTest {
 protected:
  using KeyboardMap = testing::KeyboardMap;
  using Sentence = testing::Sentence;
  using TypingRobot = testing::TypingRobot;

  void SetUp() override {
    startDesktop({"plain"});
    startProgramAndRobot();
  }
  // The program with live correction on, and the robot's keyboard on the focused window: a
  // master keyboard of its own, or (`onCoreKeyboard`) the core keyboard, as a physical keyboard
  // types (Chromium takes keys from the last master keyboard alone: the robot's own would be it).
  void startProgramAndRobot(bool onCoreKeyboard = false) {
    writeSettings(R"({"live-correction-opt-in.v1": true})");
    desktop_->xdotool({"mousemove", "1", "1"});
    launchMorvelt(programEnvironment("en"), "tap.started");
    auto robot = onCoreKeyboard ? TypingRobot::onCoreKeyboard(desktop_->display())
                                : TypingRobot::start(desktop_->display());
    ASSERT_TRUE(robot) << robot.error();
    robot_ = std::move(robot.value());
    ASSERT_TRUE(robot_->followFocus());
    map_ = KeyboardMap::threeLanguage();
    ASSERT_NE(map_, nullptr);
  }
  // A desktop of its own with the window manager given (and no test window), the application's
  // field focused, then the program and the robot as above.
  void startTypingInto(testing::WindowManagerKind windowManager, testing::TypingApplication application,
                       bool onCoreKeyboard = false, bool assistiveTechnologies = true) {
    startBareDesktop(windowManager, assistiveTechnologies);
    ASSERT_TRUE(desktop_);
    auto target = testing::TypingTarget::start(application, *desktop_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(target.value());
    startProgramAndRobot(onCoreKeyboard);
    ASSERT_TRUE(target_->waitForFocus(std::chrono::seconds(5)))
        << "the field has the focus again after the program started";
  }
  void TearDown() override {
    robot_.reset();
    target_.reset();
    ProgramDesktopTest::TearDown();
  }
  // The field typed into: the application's, or the test window's.
  testing::TestWindowProcess& field() { return target_ ? target_->reader() : *window_; }

  // A sentence's keys, what they type on the English layout, and what live correction may make
  // of them: `--check` of the words typed up to each word (or up to the word after it), or of
  // the word alone (the live path's language memory may settle a Ukrainian-or-Russian word
  // either way).
  struct Trial {
    std::vector<TypingRobot::Press> keys;
    std::string typed;
    testing::WordReadings expected;
  };
  std::vector<Trial> prepare(const std::vector<Sentence>& sentences) const {
    std::vector<Trial> trials;
    std::vector<std::string> typed;
    for (const auto& s : sentences) {
      const auto keys = map_->keysFor(s);
      EXPECT_TRUE(keys) << s.meant;
      trials.push_back({keys.value_or(std::vector<TypingRobot::Press>{}), {}, {}});
      trials.back().typed = map_->typedText(trials.back().keys);
      typed.push_back(trials.back().typed);
    }
    const auto inContext = testing::prefixExpectations(typed, desktop_->environment());
    const auto alone = testing::wordByWordExpectations(typed, desktop_->environment());
    for (auto& trial : trials) {
      const auto c = inContext.find(trial.typed);
      const auto a = alone.find(trial.typed);
      EXPECT_TRUE(c != inContext.end() && a != alone.end()) << "--check gave nothing for " << trial.typed;
      if (c != inContext.end()) trial.expected = c->second;
      if (a != alone.end()) trial.expected.add(a->second);
    }
    return trials;
  }

  // Types a sentence (on `robot`, else the fixture's own) and expects each word in the field to
  // be one of its readings, with no key lost or out of order. With `mayLeave`, a word may be left
  // as typed, the program's sound way out on a starved desktop, where the log says why: a key of
  // the user's got through before the hold (keysAhead), the keys could not be held (keysUnheld),
  // the caret check could not confirm the word in time, or the field did not show the word
  // selected in time and the selection was let go of (selectionUnverified: nothing typed over
  // it), or the field answered the program's keys so slowly of late, or while the word was
  // selected, that the word would have shown too late (slowField, applier=slowField); one such
  // line for each word left.
  // Where the editor closes brackets as they are typed (`editorClosesBrackets_`), the closer of a
  // bracket in a word left as typed stays ahead of the caret: it ends the line, after everything
  // typed, as the editor alone leaves it, and is no key of the user's out of place.
  testing::TrialResult typeAndCheck(const Trial& trial, const TypingRobot::Timing& timing, std::mt19937& random,
                                    bool mayLeave = true, TypingRobot* robot = nullptr) {
    const std::size_t logged = log().size();
    auto result = testing::typeSentence(robot != nullptr ? *robot : *robot_, field(), "plain", *map_, trial.keys,
                                        trial.expected.text(), timing, random, std::chrono::seconds(4));
    std::string typedField = result.field;
    std::string closersAtEnd;
    while (editorClosesBrackets_ && !typedField.empty() && (typedField.back() == ']' || typedField.back() == '}')) {
      closersAtEnd.insert(closersAtEnd.begin(), typedField.back());
      typedField.pop_back();
    }
    const auto got = testing::wordsOf(typedField);
    const auto keyed = testing::wordsOf(trial.typed);
    const std::string said = log().substr(logged);
    bool right = typedField.size() > 1 && typedField.back() == ' ' && got.size() == keyed.size() &&
                 got.size() == trial.expected.words.size();
    std::size_t left = 0;
    std::string open;  // the brackets the words left as typed opened and did not close
    for (std::size_t k = 0; right && k < got.size(); ++k) {
      if (trial.expected.accepts(k, got[k])) continue;
      right = mayLeave && got[k] == keyed[k];
      ++left;
      for (const char c : got[k]) {
        if (closerOf(c) != 0) {
          open.push_back(c);
        } else if (!open.empty() && c == closerOf(open.back())) {
          open.pop_back();  // typed over the editor's closer
        }
      }
    }
    std::string editorClosers;
    for (auto c = open.rbegin(); c != open.rend(); ++c) editorClosers.push_back(closerOf(*c));
    right = right && closersAtEnd == editorClosers;
    if (!closersAtEnd.empty()) {
      result.keyErrors = testing::keyDistance(map_->keysOf(typedField), withSpace(trial.keys));
    }
    right = right && left <= count(said, "live.invalidated reason=keysAhead") +
                                 count(said, "live.invalidated reason=keysUnheld") +
                                 count(said, "live.refused reason=confidence") +
                                 count(said, "live.refused reason=slowField") + count(said, "applier=slowField") +
                                 count(said, "applier=selectionUnverified");
    if (right && left > 0) std::cout << "left as typed, as the log says: «" << result.field << "»\n" << said;
    EXPECT_TRUE(right) << "typed «" << trial.typed << "», --check «" << trial.expected.text() << "», the field «"
                       << result.field << "»\n"
                       << said;
    EXPECT_EQ(result.keyErrors, 0) << "keys lost or out of order in «" << result.field << "»";
    return result;
  }
  void typeAll(const std::vector<Sentence>& sentences, const TypingRobot::Timing& timing, unsigned seed,
               TypingRobot* robot = nullptr) {
    std::mt19937 random(seed);
    for (const auto& trial : prepare(sentences)) typeAndCheck(trial, timing, random, true, robot);
  }
  // The closer the editor adds for a bracket typed; 0 for any other character.
  static char closerOf(char c) { return c == '[' ? ']' : c == '{' ? '}' : 0; }
  std::vector<TypingRobot::Press> withSpace(std::vector<TypingRobot::Press> keys) const {
    keys.push_back(map_->keysOf(" ").front().front());
    return keys;
  }
  static std::size_t count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  }

  // Types one sentence with a person's timing; the field's text after it settles.
  std::string typeOnce(const Sentence& sentence, const std::string& expected, unsigned seed) {
    std::mt19937 random(seed);
    const auto keys = map_->keysFor(sentence).value_or(std::vector<TypingRobot::Press>{});
    return testing::typeSentence(*robot_, field(), "plain", *map_, keys, expected, TypingRobot::Timing::human(), random,
                                 std::chrono::seconds(4))
        .field;
  }
  // Closes the test window's process and starts another one, which the robot types into.
  void reopenWindow() {
    window_.reset();
    auto window = testing::TestWindowProcess::start(desktop_->environment(), {"plain"});
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    ASSERT_TRUE(robot_->followFocus(window_->pid()));
  }

  std::unique_ptr<testing::TypingTarget> target_;
  std::unique_ptr<TypingRobot> robot_;
  std::unique_ptr<KeyboardMap> map_;
  // The application closes a bracket as it is typed and keeps the closer ahead of the caret.
  bool editorClosesBrackets_ = false;
};

}  // namespace morvelt::ui

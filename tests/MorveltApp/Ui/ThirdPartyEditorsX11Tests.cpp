// Live correction in other programs' fields on a headless desktop, with the session's
// accessibility switch on (on the desktop's own private bus): Firefox with a throw-away profile,
// and FeatherPad, a Qt 5 editor. The user's keyboard is the typing robot's; the field is read
// back over the accessibility bus.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "ProgramDesktopTest.h"
#include "support/ThirdPartyEditor.h"
#include "support/TypingTrial.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::ThirdPartyEditor;

class ThirdPartyEditorsX11 : public ProgramDesktopTest {
 protected:
  // The desktop with its accessibility switch on, the editor in front, and the program with
  // live correction on.
  void startWith(ThirdPartyEditor::Kind kind) {
    auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    options.accessibility = true;
    options.keyringPassword = "test";
    options.exportEnvironment = true;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    ASSERT_EQ(testing::switchOnAccessibility(*desktop_), std::nullopt);
    auto editor = ThirdPartyEditor::start(*desktop_, kind);
    ASSERT_TRUE(editor) << editor.error();
    editor_ = std::move(editor.value());
    writeSettings(R"({"live-correction-opt-in.v1": true})");
    auto record = desktop_->launch({testing::morveltExecutable().string()}, programEnvironment("en"));
    ASSERT_TRUE(record) << record.error();
    morvelt_ = record.value();
    ASSERT_TRUE(testing::eventually([&] { return log().find("tap.started") != std::string::npos; }, 30s)) << log();
  }
  void TearDown() override {
    keyboard_.reset();
    editor_.reset();
    ProgramDesktopTest::TearDown();
  }
  bool type(const std::string& text, bool onCore = false) {
    if (!keyboard_) keyboard_ = std::make_unique<testing::UserKeyboard>(desktop_->display(), onCore);
    return keyboard_->type(text, 90ms);
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
  // The field ends with each word corrected, or left as typed where the log says why: a key of
  // the user's got through before the hold, the keys could not be held, or the field did not
  // show the word before the caret within the read's time (the sound ways out on a starved
  // desktop: Firefox's tree showed the keys given back after a replacement later than the read
  // waits for them). No key is lost or moved.
  static std::size_t leftForAReason(const std::string& said) {
    return count(said, "reason=keysAhead") + count(said, "reason=keysUnheld") +
           count(said, "live.refused reason=confidence");
  }
  void expectEachWordCorrectedOrLeftForAReason(const std::string& typed, const std::string& corrected) {
    const auto typedWords = testing::wordsOf(typed);
    const auto correctedWords = testing::wordsOf(corrected);
    const auto decided = [&] {
      const std::string said = log();
      return count(said, "live.applied") + leftForAReason(said);
    };
    std::string field;
    testing::eventually(
        [&] {
          field = editor_->text().value_or("");
          return field == corrected || decided() >= typedWords.size();
        },
        20s);
    testing::eventually(
        [&] {
          field = editor_->text().value_or("");
          return field == corrected || (decided() >= typedWords.size() && field.size() == typed.size());
        },
        5s);
    const auto got = testing::wordsOf(field);
    ASSERT_TRUE(!field.empty() && field.back() == ' ' && got.size() == typedWords.size()) << field << "\n" << log();
    std::size_t left = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (got[k] == correctedWords[k]) continue;
      EXPECT_EQ(got[k], typedWords[k]) << field << "\n" << log();
      ++left;
    }
    const std::string said = log();
    EXPECT_LE(left, leftForAReason(said)) << field << "\n" << said;
    if (left > 0) std::cout << "left as typed, as the log says: «" << field << "»\n";
  }

  std::unique_ptr<ThirdPartyEditor> editor_;
  std::unique_ptr<testing::UserKeyboard> keyboard_;
};

// Known by its shipped profile and its caret read over the accessibility bus (a read that runs
// out of time on a starved desktop leaves a medium confidence, enough for a known application):
// corrected, each replacement seen in the field (its tree shows the word selected by the typing
// for a while on a starved desktop), and no word refused but for a caret read that did not show
// it in time.
TEST_F(ThirdPartyEditorsX11, FirefoxIsCorrectedAsTheUserTypes) {
  startWith(ThirdPartyEditor::Kind::firefox);
  ASSERT_TRUE(type("ghbdsn cdsn "));
  expectEachWordCorrectedOrLeftForAReason("ghbdsn cdsn ", "привіт світ ");
  const std::string said = log();
  EXPECT_NE(said.find("live.enter policy=0 "), std::string::npos) << said;
  EXPECT_NE(said.find("live.applied"), std::string::npos) << said;
  EXPECT_EQ(said.find("live.unconfirmed"), std::string::npos) << said;
  EXPECT_EQ(count(said, "live.refused"), count(said, "live.refused reason=confidence")) << said;
}

// The Qt 5 field's caret is read like Qt 6's and GTK's: a word passes the caret check with the
// typed text read before the caret, and is typed over at once.
TEST_F(ThirdPartyEditorsX11, AQt5EditorsCaretIsCheckedAndItsWordsReplaced) {
  startWith(ThirdPartyEditor::Kind::featherpad);
  ASSERT_TRUE(type("ghbdsn cdsn lj ,f,ecs "));
  ASSERT_TRUE(testing::eventually(
      [&] {
        const auto said = log();
        return count(said, "live.applied") + leftForAReason(said) >= 4;
      },
      20s))
      << log();
  EXPECT_NE(log().find("live.enter policy=0 "), std::string::npos) << log();
  EXPECT_NE(log().find("confidence=high"), std::string::npos) << log();
}

// What the field then holds. Qt 5 reads a key event's characters in the group of the core
// keyboard's state, not the group the event carries: the replacement typed through the
// program's own keyboard, in the group that has its letters, came out in the user's layout
// ("ghbdsn " again) until the core keyboard's group went with it for the moment. It reads Shift
// there alone too: a capital came out small ("Привіт" as "привіт") until Shift went with it.
// The user types on the core keyboard, whose Shift Qt 5 sees.
TEST_F(ThirdPartyEditorsX11, AQt5EditorEndsWithTheCorrectedWords) {
  startWith(ThirdPartyEditor::Kind::featherpad);
  ASSERT_TRUE(type("Ghbdsn cdsn ", true));
  expectEachWordCorrectedOrLeftForAReason("Ghbdsn cdsn ", "Привіт світ ");
}

}  // namespace
}  // namespace morvelt::ui

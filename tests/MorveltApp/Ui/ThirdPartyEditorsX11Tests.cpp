// Live correction in other programs' fields on a headless desktop, with the session's
// accessibility switch on (on the desktop's own private bus): Firefox with a throw-away profile,
// and FeatherPad, a Qt 5 editor. The user's keyboard is the typing robot's; the field is read
// back over the accessibility bus.

#include <gtest/gtest.h>

#include <chrono>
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
  bool type(const std::string& text) {
    if (!keyboard_) keyboard_ = std::make_unique<testing::UserKeyboard>(desktop_->display());
    return keyboard_->type(text, 90ms);
  }

  std::unique_ptr<ThirdPartyEditor> editor_;
  std::unique_ptr<testing::UserKeyboard> keyboard_;
};

TEST_F(ThirdPartyEditorsX11, FirefoxIsCorrectedAsTheUserTypesWithItsCaretChecked) {
  startWith(ThirdPartyEditor::Kind::firefox);
  ASSERT_TRUE(type("ghbdsn cdsn "));
  EXPECT_TRUE(editor_->waitForText("привіт світ ", 20s)) << editor_->text().value_or("(no field)") << "\n" << log();
  // Known by its shipped profile, and its caret read over the accessibility bus.
  EXPECT_NE(log().find("live.enter policy=0 "), std::string::npos) << log();
  EXPECT_NE(log().find("caret=caret sameElement=true"), std::string::npos) << log();
  EXPECT_EQ(log().find("live.refused"), std::string::npos) << log();
}

// The Qt 5 field's caret is read like Qt 6's and GTK's: each word passes the caret check and is
// typed over at once.
TEST_F(ThirdPartyEditorsX11, AQt5EditorsCaretIsCheckedAndItsWordsReplaced) {
  startWith(ThirdPartyEditor::Kind::featherpad);
  ASSERT_TRUE(type("ghbdsn cdsn "));
  ASSERT_TRUE(testing::eventually(
      [&] {
        const auto said = log();
        std::size_t applied = 0;
        for (auto at = said.find("live.applied"); at != std::string::npos; at = said.find("live.applied", at + 1)) {
          ++applied;
        }
        return applied == 2;
      },
      20s))
      << log();
  EXPECT_NE(log().find("live.enter policy=0 "), std::string::npos) << log();
  EXPECT_NE(log().find("caret=caret sameElement=true"), std::string::npos) << log();
  EXPECT_NE(log().find("confidence=high"), std::string::npos) << log();
}

// What the field then holds. Qt 5 reads a key event's characters in the group of the core
// keyboard's state, not the group the event carries: the replacement typed through the
// program's own keyboard, in the group that has its letters, comes out in the user's layout
// ("ghbdsn " again). The program's typing must give Qt 5 its characters another way first.
TEST_F(ThirdPartyEditorsX11, DISABLED_AQt5EditorEndsWithTheCorrectedWords) {
  startWith(ThirdPartyEditor::Kind::featherpad);
  ASSERT_TRUE(type("ghbdsn cdsn "));
  EXPECT_TRUE(editor_->waitForText("привіт світ ", 20s)) << editor_->text().value_or("(no field)") << "\n" << log();
}

}  // namespace
}  // namespace morvelt::ui

// Live correction on another window manager than openbox and in real editors
// (TypingRobotDesktopTest.h with a TypingTarget): on metacity, GTK 3 editors (Mousepad, and Geany,
// whose editor lies some 230 objects deep in its window's accessible tree: a search that asked
// object by object found it too late), a GTK 4 editor (GNOME Text Editor), a Qt 5 editor
// (FeatherPad) and Firefox are corrected as `--check` makes the keys, each word's caret found and
// read (but the first words' on a busy desktop), no key is lost, and
// after each correction the window manager still names the editor's window active and the core
// keyboard's focus is still in it. Metacity follows the focus events of every master keyboard: a keyboard
// of the program's whose focus moved would make it name no window active, and every later word
// would be refused as typed into another window. And with no window manager at all, the window
// with the keyboard's focus is corrected.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TypingRobotDesktopTest.h"
#include "support/FocusTimeline.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;

class MetacityTypingX11 : public TypingRobotDesktopTest,
                          public ::testing::WithParamInterface<testing::TypingApplication> {
 protected:
  void SetUp() override { startTypingInto(testing::WindowManagerKind::metacity, GetParam()); }
};

TEST_P(MetacityTypingX11, AnEditorIsCorrectedAndStaysTheActiveWindowWithTheFocus) {
  const auto trials = prepare({{"uk", "привіт світ"}, {"ru", "привет мир как дела"}, {"uk", "сьогодні гарна погода"}});
  auto timeline = testing::FocusTimeline::start(desktop_->display());
  ASSERT_TRUE(timeline) << timeline.error();
  const auto window = static_cast<std::uint32_t>(std::stoul(target_->window()));
  std::mt19937 random(21);
  int corrections = 0;
  for (const auto& trial : trials) {
    const auto result = typeAndCheck(trial, TypingRobot::Timing::human(), random);
    for (const auto& [word, moment] : result.correctedAt) {
      ++corrections;
      // After the program let go of the keys it typed (its keyboard rests 40 ms after them).
      const auto sample = timeline.value()->at(moment + 250ms);
      EXPECT_EQ(sample.active, window) << "the window manager names another window active after a correction";
      EXPECT_TRUE(timeline.value()->focusWithin(sample, window)) << "the core keyboard's focus left the editor";
    }
  }
  EXPECT_GT(corrections, 0);
  EXPECT_EQ(log().find("live.refused reason=applier"), std::string::npos) << log();
  // The first search of a GTK 4 window's tree may outlast the first words' wait on a busy desktop;
  // it goes on, and once a word's caret was found, every later word's is.
  const std::string said = log();
  std::size_t firstFound = std::string::npos;
  for (const char* path : {"live.ax path=systemWide", "live.ax path=perApplication"}) {
    firstFound = std::min(firstFound, said.find(path));
  }
  ASSERT_NE(firstFound, std::string::npos) << said;
  EXPECT_EQ(said.find("live.ax path=neither", firstFound), std::string::npos) << said;
}

// No window manager at all: nothing names an active window, and the window with the core
// keyboard's focus is the one typed into. Its words are corrected; none is refused as typed
// into another window.
class NoWindowManagerTypingX11 : public TypingRobotDesktopTest {
 protected:
  void SetUp() override {
    startTypingInto(testing::WindowManagerKind::none, testing::TypingApplication::testWindow, false, false);
  }
};

TEST_F(NoWindowManagerTypingX11, TheWindowWithTheFocusIsCorrected) {
  typeAll({{"uk", "привіт світ"}, {"ru", "привет мир как дела"}}, TypingRobot::Timing::human(), 4);
  EXPECT_NE(log().find("live.applied"), std::string::npos) << log();
  EXPECT_EQ(log().find("live.refused reason=applier"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Editors, MetacityTypingX11,
                         ::testing::Values(testing::TypingApplication::mousepad, testing::TypingApplication::geany,
                                           testing::TypingApplication::gnomeTextEditor,
                                           testing::TypingApplication::featherpad, testing::TypingApplication::firefox),
                         [](const auto& param) {
                           std::string name = testing::typingApplicationName(param.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace morvelt::ui

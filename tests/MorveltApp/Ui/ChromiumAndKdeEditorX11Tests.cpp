// Live correction where many people type and where it used to destroy what they typed: LibreOffice
// Writer, whose words it leaves as typed, Chromium
// (as most people start it, and with --force-renderer-accessibility, as the README asks, where
// its page's text is on the accessibility bus) and KDE's editor (KWrite: Kate's and KDevelop's
// editor component). Typed at a person's timing on the core keyboard, as a physical keyboard
// types, with the session's assistive technologies on. Every key arrives in its place, and every
// word ends as `--check` makes it, or as typed where the log says why.
//
// Chromium takes keys from the last master keyboard the server lists alone: a keyboard of the
// program's own there made it drop every key the user typed after the program's first
// correction.
//
// KDE's editor as installed closes a bracket or a quote as it is typed, in KWrite and in Kate
// (whose tabs and status bar buttons Qt 5 marks focused along with the view: its words were taken
// for typed into a button and left). A bracket typed for a letter of the other layout ("ghbt[fkb"
// for "приехали") left its closer behind the corrected word, and a quote the replacement typed
// («"Добре,») was closed by a second one. A word in quotes («"Добре".», «"поехали",» with the
// "[" of its «х») left a quote after the caret: the editor puts an opening quote typed over the
// selected word around it and does not step over the closing one typed after it. KDE's editor (Qt 5, its accessibility on) hands each plain key to the
// accessibility bus before it acts on it but selects with Shift and the arrows at once: a plain
// arrow the program typed before them landed after the selection and undid it, and each word
// stayed with its replacement typed after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <thread>

#include "TypingRobotDesktopTest.h"
#include "support/Process.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::TypingApplication;

class ChromiumAndKdeEditorX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<TypingApplication> {
 protected:
  void SetUp() override { startTypingInto(testing::WindowManagerKind::openbox, GetParam(), true); }
};

TEST_P(ChromiumAndKdeEditorX11, EveryKeyStaysInPlaceAndTheWordsAreCorrected) {
  const auto trials = prepare(
      {{"uk", "привіт світ я поїду до бабусі в село"}, {"ru", "привет мир как дела"}, {"uk", "сьогодні гарна погода"}});
  std::mt19937 random(57);
  for (const auto& trial : trials) {
    const std::size_t from = log().size();
    const auto result = typeAndCheck(trial, TypingRobot::Timing::human(), random, true, robot_.get());
    const std::string said = log().substr(from);
    // The words were replaced, each one seen in the field afterwards where its caret is read.
    EXPECT_NE(said.find("live.applied"), std::string::npos) << result.field << "\n" << said;
    EXPECT_EQ(said.find("live.unconfirmed"), std::string::npos) << result.field << "\n" << said;
  }
  // Chromium shows its page only with its accessibility forced on: then the caret is read.
  // (KDE's editor puts the focus on an element of no text: its words go as a known editor's
  // unread fresh words do.)
  if (GetParam() == TypingApplication::chromium) {
    EXPECT_NE(log().find("live.ax path=neither"), std::string::npos) << "Chromium showed its page: " << log();
  } else if (GetParam() == TypingApplication::chromiumAccessible) {
    EXPECT_NE(log().find("confidence=high"), std::string::npos) << "the caret was never read: " << log();
  }
}

class KdeEditorAsInstalledX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<TypingApplication> {
 protected:
  void SetUp() override {
    editorClosesBrackets_ = true;
    startTypingInto(testing::WindowManagerKind::openbox, GetParam(), true);
  }
};

TEST_P(KdeEditorAsInstalledX11, BracketsAndQuotesTheEditorClosesLeaveNothingBehindTheCorrectedWords) {
  const auto trials = prepare({{"ru", "приехали \"Добре, так хорошо"},
                               {"uk", "Він сказав \"Добре\". Ти прийдеш"},
                               {"ru", "Он сказал \"поехали\", ты придешь"},
                               {"uk", "Це стосується таких системних викликів"},
                               {"ru", "Не все приложения поддерживают все схемы"}});
  std::mt19937 random(61);
  for (const auto& trial : trials) {
    const std::size_t from = log().size();
    const auto result = typeAndCheck(trial, TypingRobot::Timing::human(), random, true, robot_.get());
    const std::string said = log().substr(from);
    EXPECT_NE(said.find("live.applied"), std::string::npos) << result.field << "\n" << said;
    EXPECT_EQ(said.find("live.refused reason=noText"), std::string::npos) << result.field << "\n" << said;
  }
  EXPECT_NE(log().find("live.closers added=1"), std::string::npos) << log();
  EXPECT_NE(log().find("stray=1"), std::string::npos) << log();
}

// LibreOffice Writer, as installed (its autocorrection and word completion on): its words are left
// as typed, whole, and nothing after them is selected. Typed over unchecked (its caret is not found
// in time), a sentence came out with the last word's replacement added after it and selected
// («Vb pecnhskbcz p ybv ,skz irjkb/ школи.»), which the next key would have typed over.
class LibreOfficeWriterX11 : public TypingRobotDesktopTest {
 protected:
  void SetUp() override {
    startTypingInto(testing::WindowManagerKind::openbox, TypingApplication::libreofficeWriter, true);
  }
};

TEST_F(LibreOfficeWriterX11, ItsWordsAreLeftAsTypedWithNothingAddedOrSelected) {
  const auto keys = map_->keysFor({"uk", "Ми зустрілися з ним біля школи."});
  ASSERT_TRUE(keys);
  const std::string typed = map_->typedText(*keys) + " ";
  ASSERT_EQ(typed, "Vb pecnhskbcz p ybv ,skz irjkb/ ");
  std::mt19937 random(71);
  const std::size_t from = log().size();
  const auto result = testing::typeSentence(*robot_, field(), "plain", *map_, *keys, map_->typedText(*keys),
                                            TypingRobot::Timing::human(), random, std::chrono::seconds(2));
  // Whatever the program would type comes within its hold's limit and the read after it.
  field().poll(2s);
  EXPECT_EQ(field().text("plain"), typed) << log().substr(from);
  EXPECT_EQ(result.keyErrors, 0) << result.field;
  // Nothing selected: the next key goes after the text.
  ASSERT_TRUE(testing::typeText(*robot_, *map_, "z", 60ms));
  EXPECT_TRUE(field().waitForText("plain", typed + "z", 3s)) << field().text("plain") << "\n" << log().substr(from);
  EXPECT_EQ(log().find("live.applied", from), std::string::npos) << log().substr(from);
}

// Caps Lock on, typed on the core keyboard: every key comes in capitals, those the program held
// and gave back after a word and those after them, and a word it corrects is typed in capitals.
// Qt 5 forgets the locks (and the group) whenever the core keyboard takes its keys from another of
// its keyboards, and the program's keys come from its XTest keyboard: KWrite gave «GHBDSN cdsn z
// nen». Words of six capitals or fewer are left as acronyms. With IBus in the key path, beside
// busy loops, the keys go back a key at a time, through the keyboard the program typed through.
struct CapsLockSetup {
  TypingApplication application;
  testing::InputMethodKind inputMethod = testing::InputMethodKind::none;
};
class CapsLockX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<CapsLockSetup> {
 protected:
  void SetUp() override {
    inputMethod_ = GetParam().inputMethod;
    startTypingInto(testing::WindowManagerKind::openbox, GetParam().application, true);
  }
  void capsLock() {
    robot_->send(66, true);
    robot_->send(66, false);
  }
};

TEST_P(CapsLockX11, EveryKeyAfterAWordKeepsTheLockAndALongWordIsCorrectedInCapitals) {
  const auto keys = map_->keysFor({"en", "ghbdtn vbh rfr ltkf ghbdtnbr ntcn"});
  ASSERT_TRUE(keys);
  capsLock();
  std::mt19937 random(67);
  const std::size_t from = log().size();
  std::optional<testing::CpuHogs> hogs;
  if (GetParam().inputMethod != testing::InputMethodKind::none) {
    hogs.emplace(2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  }
  const auto result = testing::typeSentence(*robot_, field(), "plain", *map_, *keys,
                                            "GHBDTN VBH RFR LTKF ПРИВЕТИК NTCN", TypingRobot::Timing::human(), random,
                                            std::chrono::seconds(4));
  capsLock();
  const std::string said = log().substr(from);
  const auto words = testing::wordsOf(result.field);
  ASSERT_EQ(words.size(), 6u) << result.field << "\n" << said;
  EXPECT_EQ(result.field.back(), ' ') << result.field;
  for (const std::size_t k : {0, 1, 2, 3, 5}) {
    EXPECT_EQ(words[k], testing::wordsOf("GHBDTN VBH RFR LTKF GHBDTNBR NTCN")[k]) << result.field << "\n" << said;
  }
  // Corrected, or left as typed where the log says why (beside the busy loops, a replacement that
  // would show too late: `slowField`).
  const bool left = words[4] == "GHBDTNBR" && (said.find("live.invalidated") != std::string::npos ||
                                               said.find("live.refused reason=confidence") != std::string::npos ||
                                               said.find("slowField") != std::string::npos);
  EXPECT_TRUE(words[4] == "ПРИВЕТИК" || left) << result.field << "\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Editors, CapsLockX11,
                         ::testing::Values(CapsLockSetup{TypingApplication::kwrite},
                                           CapsLockSetup{TypingApplication::testWindow},
                                           CapsLockSetup{TypingApplication::kwrite, testing::InputMethodKind::ibus}),
                         [](const ::testing::TestParamInfo<CapsLockSetup>& param) {
                           std::string name = testing::typingApplicationName(param.param.application);
                           if (param.param.inputMethod != testing::InputMethodKind::none) {
                             name += "_" + testing::inputMethodName(param.param.inputMethod);
                           }
                           std::erase(name, '-');
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Editors, KdeEditorAsInstalledX11,
                         ::testing::Values(TypingApplication::kwrite, TypingApplication::kate),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           return testing::typingApplicationName(param.param);
                         });

INSTANTIATE_TEST_SUITE_P(Applications, ChromiumAndKdeEditorX11,
                         ::testing::Values(TypingApplication::chromium, TypingApplication::chromiumAccessible,
                                           TypingApplication::kwrite),
                         [](const ::testing::TestParamInfo<TypingApplication>& param) {
                           std::string name = testing::typingApplicationName(param.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace morvelt::ui

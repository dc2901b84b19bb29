// Recording a chord in the field: keys by position under any layout, refusals that keep the
// old chord, cancelling, going back to the standard chord, and the hot keys let go meanwhile.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>

#include "MorveltApp/Core/HotKeys/HotkeyAssignment.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Ui/Common/KeyEventMapping.h"
#include "MorveltApp/Ui/HotKeys/HotkeyField.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"
#include "QtTestApplication.h"

namespace morvelt::ui {
namespace {

using app::HotkeyBinding;
using app::HotkeyID;

// The pair of modifiers behind the chords shown as Ctrl+Alt, in the flag form that bindings, the
// registrar and the settings share.
constexpr std::uint32_t kControlOption = HotkeyBinding::control | HotkeyBinding::option;

// X keycodes: the keys at the positions of K, J, X, Escape, Delete, Control_L, Alt_L.
constexpr quint32 kKeycodeK = 45;
// X keycodes and the key codes kept in a binding are two different numberings: keycode 44 here
// must come out as key code 38 in the bindings below.
constexpr quint32 kKeycodeJ = 44;
constexpr quint32 kKeycodeX = 53;
constexpr quint32 kKeycodeEscape = 9;
constexpr quint32 kKeycodeBackspace = 22;

// The X keycode travels as the event's native scan code, while the native virtual key and native
// modifiers stay zero. Only the scan code can therefore tell the position of the key; the Qt key
// and the text tell what the layout made of it.
QKeyEvent key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 keycode, const QString& text) {
  return QKeyEvent(type, qtKey, modifiers, keycode, 0, 0, text);
}

class HotkeyFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)test::qtApplication();
    // Both actions are registered so that the chord of convertAll is taken when a test tries to
    // give it to correct.
    center.registerDefaults({}, {HotkeyID::correct, HotkeyID::convertAll});
    field = std::make_unique<HotkeyField>(HotkeyID::correct);
    field->setBinding(center.shownBinding(HotkeyID::correct));
    // The field's verdict on a chord: nullopt accepts it, a string refuses it and is the message
    // shown. The real assignment runs against the fixture's center and settings, so a test can
    // check what was registered and what was stored.
    field->setDecide([this](const HotkeyBinding& b) -> std::optional<std::string> {
      if (auto failure = app::HotkeyAssignment::assign(center, settings, HotkeyID::correct, b)) {
        return failure->message();
      }
      return std::nullopt;
    });
    field->setReset([this]() -> std::optional<std::string> {
      if (auto failure = app::HotkeyAssignment::reset(center, settings, HotkeyID::correct)) return failure->message();
      return std::nullopt;
    });
    // The field receives what suspend() returns; the tests then see the registrar suspended from
    // the click until recording ends.
    field->setSuspend([this] { return center.suspend(); });
    field->show();
  }

  // sendEvent delivers at once and takes no ownership, so events on the stack will do and the
  // results can be checked as soon as this returns. The release is sent even when the press has
  // already ended the recording.
  void press(int qtKey, Qt::KeyboardModifiers modifiers, quint32 keycode, const QString& text = {}) {
    auto down = key(QEvent::KeyPress, qtKey, modifiers, keycode, text);
    QApplication::sendEvent(field.get(), &down);
    auto up = key(QEvent::KeyRelease, qtKey, modifiers, keycode, text);
    QApplication::sendEvent(field.get(), &up);
  }
  void click() {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(field.get(), &down);
  }

  // The order of the members matters: the center is built on the registrar, and the field,
  // declared last, is destroyed first, while the center and settings its callbacks use still
  // exist.
  InMemoryHotkeyRegistrar registrar;
  app::HotkeyCenter center{registrar, nullptr};
  app::Settings settings{std::make_shared<app::InMemorySettings>(), layout::AggressivenessLevel::balanced(),
                         app::Settings::standardRetentionCeiling()};
  std::unique_ptr<HotkeyField> field;
};

TEST_F(HotkeyFieldTest, AChordIsRecordedByKeyPositionUnderAUkrainianLayout) {
  EXPECT_EQ(field->text(), "Ctrl+Alt+K");
  click();
  ASSERT_TRUE(field->isRecording());
  EXPECT_TRUE(registrar.suspended());
  EXPECT_EQ(field->text(), "press a chord…");

  // Ctrl and Alt go down: the field shows them.
  auto ctrl = key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, {});
  // Each modifier's own press carries only the modifiers held before it: none for Ctrl, Ctrl alone
  // for Alt. To show both, the field has to count the key being pressed as well.
  QApplication::sendEvent(field.get(), &ctrl);
  auto alt = key(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier, 64, {});
  QApplication::sendEvent(field.get(), &alt);
  EXPECT_EQ(field->text(), "Ctrl+Alt+…");

  // The key that types "о" in the Ukrainian layout (Qt names it by the capital О) sits where J is.
  press(0x041E, Qt::ControlModifier | Qt::AltModifier, kKeycodeJ, QStringLiteral("о"));
  EXPECT_FALSE(field->isRecording());
  EXPECT_FALSE(registrar.suspended());
  // The Cyrillic key and text are passed over for the position: keycode 44 gives key code 38,
  // which is shown as J.
  EXPECT_EQ(field->text(), "Ctrl+Alt+J");
  EXPECT_EQ(field->message(), "");
  // An accepted chord must reach both places, the stored settings and the live registration.
  EXPECT_EQ(settings.binding(HotkeyID::correct), HotkeyBinding(38, kControlOption));
  EXPECT_EQ(center.binding(HotkeyID::correct), HotkeyBinding(38, kControlOption));
}

TEST_F(HotkeyFieldTest, AChordTheSystemRefusesIsNotStoredAndTheOldChordStays) {
  // With this chord held elsewhere the registrar turns it down, so the refusal comes from
  // registration and not from the field's own checks.
  registrar.holdElsewhere(38, kControlOption);
  click();
  press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, kKeycodeJ, QStringLiteral("j"));
  // A refusal by the system ends the recording, unlike a chord that lacks a usable modifier, after
  // which the field goes on listening.
  EXPECT_FALSE(field->isRecording());
  EXPECT_EQ(field->message(), "The system refused to register it (-9878)");
  EXPECT_EQ(field->text(), "Ctrl+Alt+K");
  EXPECT_EQ(field->binding(), HotkeyID::correct.defaultBinding());
  EXPECT_TRUE(settings.hotkeyOverrides().empty());
  // The failed attempt must leave the former chord in force in the center too, not only in the
  // field's text.
  EXPECT_EQ(center.binding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
}

TEST_F(HotkeyFieldTest, AChordOfAnotherActionIsRefusedWithItsName) {
  click();
  press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, 46, QStringLiteral("l"));
  EXPECT_EQ(field->message(), "This chord is already assigned to: Convert the whole selection");
  EXPECT_EQ(field->text(), "Ctrl+Alt+K");
}

TEST_F(HotkeyFieldTest, KeysWithoutAUsableModifierAreRefusedAndRecordingGoesOn) {
  click();
  press(Qt::Key_K, Qt::ShiftModifier, kKeycodeK, QStringLiteral("K"));
  // Still recording, so the next press needs no new click, and its message replaces this one.
  EXPECT_TRUE(field->isRecording());
  EXPECT_EQ(field->message(), "Shift on its own is not a modifier");
  press(Qt::Key_K, Qt::NoModifier, kKeycodeK, QStringLiteral("k"));
  EXPECT_TRUE(field->isRecording());
  EXPECT_EQ(field->message(), "At least one modifier is needed");
  // Super and Shift with V is a global chord (Command and Shift).
  press(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier, 55, QStringLiteral("V"));
  EXPECT_FALSE(field->isRecording());
  EXPECT_EQ(field->text(), "Shift+Super+V");
  EXPECT_EQ(field->message(), "");
}

TEST_F(HotkeyFieldTest, EscapeCancelsAndDeleteGoesBackToTheStandardChord) {
  // This assignment goes round the field, so the field has to be told of the new chord by
  // setBinding.
  ASSERT_EQ(app::HotkeyAssignment::assign(center, settings, HotkeyID::correct, {38, kControlOption}), std::nullopt);
  field->setBinding({38, kControlOption});
  click();
  // Escape and Backspace come without modifiers, yet are taken as commands and not refused for
  // want of one.
  press(Qt::Key_Escape, Qt::NoModifier, kKeycodeEscape);
  EXPECT_FALSE(field->isRecording());
  EXPECT_EQ(field->text(), "Ctrl+Alt+J");

  click();
  press(Qt::Key_Backspace, Qt::NoModifier, kKeycodeBackspace);
  EXPECT_FALSE(field->isRecording());
  EXPECT_EQ(field->text(), "Ctrl+Alt+K");
  // Going back removes the override; the standard chord is not stored as if the user had chosen
  // it.
  EXPECT_TRUE(settings.hotkeyOverrides().empty());
  EXPECT_EQ(center.binding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
}

TEST_F(HotkeyFieldTest, LosingFocusEndsRecording) {
  click();
  ASSERT_TRUE(field->isRecording());
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(field.get(), &out);
  EXPECT_FALSE(field->isRecording());
  // If the suspension outlived the recording, the hot keys would stay dead after the user had left
  // the field.
  EXPECT_FALSE(registrar.suspended());
}

TEST(KeyEventMapping, EditChordsInOurWindowsFollowTheKeyPosition) {
  (void)test::qtApplication();
  using Action = app::EditChord::Action;
  // Ctrl+Ч (the X key's place in the Ukrainian layout) is cut; Ctrl+Shift+Я is redo.
  auto cut = key(QEvent::KeyPress, 0x0427, Qt::ControlModifier, kKeycodeX, QStringLiteral("ч"));
  EXPECT_EQ(KeyEventMapping::editAction(cut), Action::cut);
  auto redo = key(QEvent::KeyPress, 0x042F, Qt::ControlModifier | Qt::ShiftModifier, 52, {});
  EXPECT_EQ(KeyEventMapping::editAction(redo), Action::redo);
  auto superC = key(QEvent::KeyPress, Qt::Key_C, Qt::MetaModifier, 54, QStringLiteral("c"));
  // The C position would make an edit chord with Ctrl; with Super it makes none.
  EXPECT_EQ(KeyEventMapping::editAction(superC), std::nullopt);
  // Without a native keycode the Qt key stands in for the position.
  auto plain = key(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, 0, QStringLiteral("k"));
  EXPECT_EQ(KeyEventMapping::virtualKeyCode(plain), 40);
  // The two mappings trade places for Ctrl and Super. Ctrl alone is 0x40000 in the global flags
  // but 0x100000 in the window flags; with both keys held the two sums are the same, 0x40000 +
  // 0x100000 = 0x140000, so only the single-key checks below tell the mappings apart.
  EXPECT_EQ(KeyEventMapping::globalFlags(Qt::MetaModifier | Qt::ControlModifier), 0x140000u);
  EXPECT_EQ(KeyEventMapping::windowFlags(Qt::MetaModifier | Qt::ControlModifier), 0x140000u);
  EXPECT_EQ(KeyEventMapping::globalFlags(Qt::ControlModifier), 0x40000u);
  EXPECT_EQ(KeyEventMapping::windowFlags(Qt::ControlModifier), 0x100000u);
}

}  // namespace
}  // namespace morvelt::ui

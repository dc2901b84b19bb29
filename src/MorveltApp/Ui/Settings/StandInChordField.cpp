#include "MorveltApp/Ui/Settings/StandInChordField.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyCodes.h"

namespace morvelt::ui {

using app::HotkeyBinding;

namespace {

bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
  }
}

// The modifier a modifier key itself holds.
Qt::KeyboardModifiers modifierOf(int key) {
  switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    default: return Qt::NoModifier;
  }
}

}  // namespace

StandInChordField::StandInChordField(app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal,
                                     QWidget* parent)
    : QWidget(parent),
      id_(id),
      current_(std::move(current)),
      onRecord_(std::move(onRecord)),
      onRefusal_(std::move(onRefusal)),
      label_(new QLabel(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(160, 26);
  setAccessibleName(qt(id.title()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->addWidget(label_);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextFormat(Qt::PlainText);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(label_->font().pointSizeF());
  font.setWeight(QFont::Medium);
  label_->setFont(font);
  refresh();
}

ChordRecorderFactory StandInChordField::factory() {
  return [](app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal, QWidget* parent) {
    return static_cast<ChordRecorder*>(
        new StandInChordField(id, std::move(current), std::move(onRecord), std::move(onRefusal), parent));
  };
}

void StandInChordField::refresh() {
  if (recording_) {
    label_->setText(held_ ? *held_ : qt(l10n::localized(app::textDomain, "press a chord…")));
  } else {
    label_->setText(qt(current_().globalDisplay()));
  }
  update();
}

std::uint32_t StandInChordField::carbonModifiers(Qt::KeyboardModifiers modifiers) {
  std::uint32_t mask = 0;
  if (modifiers & Qt::ControlModifier) mask |= HotkeyBinding::control;
  if (modifiers & Qt::AltModifier) mask |= HotkeyBinding::option;
  if (modifiers & Qt::ShiftModifier) mask |= HotkeyBinding::shift;
  if (modifiers & Qt::MetaModifier) mask |= HotkeyBinding::command;
  return mask;
}

std::optional<std::uint16_t> StandInChordField::keyCode(const QKeyEvent& event) {
  if (event.nativeScanCode() != 0) {
    if (auto code = keyboard::virtualKeyCode(keyboard::XKeycode{event.nativeScanCode()})) return code;
  }
  // Without a native key code (an offscreen display): the key cap's name on a US keyboard.
  const auto name = QKeySequence(event.key()).toString().toUpper().toStdString();
  for (const auto& [code, cap] : HotkeyBinding::ansi()) {
    if (cap == name) return code;
  }
  return std::nullopt;
}

void StandInChordField::start() {
  setFocus(Qt::MouseFocusReason);
  recording_ = true;
  held_.reset();
  refresh();
}

void StandInChordField::stop(bool clearRefusal) {
  const bool was = recording_;
  recording_ = false;
  held_.reset();
  if (was && clearRefusal && onRefusal_) onRefusal_(id_, std::nullopt);
}

void StandInChordField::held(Qt::KeyboardModifiers modifiers) {
  QString text;
  for (const auto& [flag, name] : {std::pair{Qt::ControlModifier, "Ctrl+"}, std::pair{Qt::AltModifier, "Alt+"},
                                   std::pair{Qt::ShiftModifier, "Shift+"}, std::pair{Qt::MetaModifier, "Super+"}}) {
    if (modifiers & flag) text += QString::fromLatin1(name);
  }
  if (text.isEmpty()) {
    held_.reset();
  } else {
    held_ = text + QStringLiteral("…");
  }
  refresh();
}

void StandInChordField::mousePressEvent(QMouseEvent* event) {
  event->accept();
  start();
}

bool StandInChordField::event(QEvent* e) {
  // While recording, chords reach the field before any shortcut of the window.
  if (recording_ && e->type() == QEvent::ShortcutOverride) {
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

void StandInChordField::keyPressEvent(QKeyEvent* event) {
  if (!recording_) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      start();
      return;
    }
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (isModifierKey(event->key())) {
    held(event->modifiers() | modifierOf(event->key()));
    return;
  }
  const auto modifiers = carbonModifiers(event->modifiers());
  if (modifiers == 0 && event->key() == Qt::Key_Escape) {
    stop(true);
    refresh();
    clearFocus();
    return;
  }
  if (modifiers == 0 && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
    stop(true);
    refresh();
    if (onRecord_) onRecord_(id_, std::nullopt);
    clearFocus();
    return;
  }
  if (modifiers == 0 || modifiers == HotkeyBinding::shift) {
    held_.reset();
    refresh();
    if (onRefusal_) {
      onRefusal_(id_, modifiers == 0 ? l10n::localized(app::textDomain, "At least one modifier is needed")
                                     : l10n::localized(app::textDomain, "Shift on its own is not a modifier"));
    }
    return;
  }
  const auto code = keyCode(*event);
  if (!code) return;  // a key no chord can name: keep recording
  stop(true);
  if (onRecord_) onRecord_(id_, HotkeyBinding{*code, modifiers});
  refresh();
  clearFocus();
}

void StandInChordField::keyReleaseEvent(QKeyEvent* event) {
  if (!recording_) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  if (isModifierKey(event->key())) held(event->modifiers() & ~modifierOf(event->key()));
}

void StandInChordField::focusOutEvent(QFocusEvent* event) {
  if (recording_) stop(true);
  refresh();
  QWidget::focusOutEvent(event);
}

void StandInChordField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = palette().color(QPalette::Button);
  if (recording_) {
    fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.18f);
  }
  painter.setBrush(fill);
  painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace morvelt::ui

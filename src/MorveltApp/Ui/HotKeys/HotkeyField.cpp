/*
 * Records a chord in two states, idle and recording, told apart by recording_. Starting takes the
 * focus and a suspension handle; key presses are then interpreted by HotkeyRecorderModel and its
 * outcome goes to apply(), which stays in recording, cancels, or asks the owner through decide_ or
 * reset_. Each way out of recording passes through stopRecording(), which drops the handle.
 * binding_ changes when the owner does not refuse, and it is what the idle field displays.
 */
#include "MorveltApp/Ui/HotKeys/HotkeyField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "MorveltApp/Core/HotKeys/HotkeyConflict.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/KeyEventMapping.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using app::HotkeyRecorderModel;

HotkeyField::HotkeyField(app::HotkeyID id, QWidget* parent)
    : QLineEdit(parent), id_(id), binding_(id.defaultBinding()) {
  setReadOnly(true);
  setAlignment(Qt::AlignCenter);
  setContextMenuPolicy(Qt::NoContextMenu);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QString::fromStdString(id.title()));
  setToolTip(QString::fromStdString(l10n::localized(
      app::textDomain, "Click, then press the new chord. Delete goes back to the standard chord, Esc cancels.")));
  // Wide enough for the longest chord and the prompt.
  setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Ctrl+Alt+Shift+Super+M")) + 24);
  refresh();
}

void HotkeyField::setBinding(const app::HotkeyBinding& binding) {
  binding_ = binding;
  refresh();
}

void HotkeyField::startRecording() {
  if (recording_) return;
  recording_ = true;
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  // The handle stays in suspension_ until stopRecording() resets it; the early return above keeps
  // a second click from taking another.
  if (suspend_) suspension_ = suspend_();
  refresh();
  emit recordingChanged(true);
}

void HotkeyField::cancelRecording() { stopRecording(); }

void HotkeyField::stopRecording() {
  if (!recording_) return;
  recording_ = false;
  // Dropped before the signal, so listeners of recordingChanged(false) run with the global chords
  // already let back.
  suspension_.reset();
  refresh();
  emit recordingChanged(false);
}

bool HotkeyField::event(QEvent* event) {
  if (recording_) {
    // While recording every key is a candidate chord: no shortcut of the window and no Tab
    // to the next field takes it first.
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      // Called directly because the base class would use Tab and Backtab to move the focus before
      // keyPressEvent saw them.
      keyPressEvent(static_cast<QKeyEvent*>(event));
      return true;
    }
  }
  return QLineEdit::event(event);
}

void HotkeyField::keyPressEvent(QKeyEvent* event) {
  if (!recording_) {
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
      startRecording();
      event->accept();
      return;
    }
    // Left to the parent widgets, so an idle field swallows no keys besides plain Space and
    // Return.
    event->ignore();
    return;
  }
  event->accept();
  // A key held down is applied once; otherwise a refused chord would be interpreted again with
  // each repeat.
  if (event->isAutoRepeat()) return;
  if (KeyEventMapping::isModifierKey(event->key())) {
    showModifiers(KeyEventMapping::modifiersAfter(*event));
    return;
  }
  const auto keyCode = KeyEventMapping::virtualKeyCode(*event);
  if (!keyCode) return;  // a key without a place on the keyboard the program knows
  apply(HotkeyRecorderModel::interpret(*keyCode, KeyEventMapping::globalFlags(event->modifiers())));
}

void HotkeyField::keyReleaseEvent(QKeyEvent* event) {
  if (!recording_) {
    QLineEdit::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (KeyEventMapping::isModifierKey(event->key())) showModifiers(KeyEventMapping::modifiersAfter(*event));
}

void HotkeyField::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) startRecording();
}

void HotkeyField::focusOutEvent(QFocusEvent* event) {
  // Without this the global chords would stay suspended after the user clicks elsewhere. The
  // binding and the message are left as they were.
  stopRecording();
  QLineEdit::focusOutEvent(event);
}

void HotkeyField::apply(const HotkeyRecorderModel::Outcome& outcome) {
  using Kind = HotkeyRecorderModel::Outcome::Kind;
  switch (outcome.kind) {
    case Kind::rejected:
      // Recording goes on: the refresh puts the prompt back over the modifiers shown so far, and
      // the next key is a new try.
      setMessage(QString::fromStdString(app::HotkeyConflict::message(outcome.reason)));
      refresh();
      return;
    case Kind::cancelled:
      setMessage({});
      stopRecording();
      return;
    case Kind::recorded: {
      // The chords come back before the owner registers the new one.
      stopRecording();
      const auto refusal = decide_ ? decide_(outcome.binding) : std::nullopt;
      // binding_ has not been touched, and stopRecording() has already put the earlier chord back
      // on display.
      if (refusal) {
        setMessage(QString::fromStdString(*refusal));
        return;
      }
      setMessage({});
      setBinding(outcome.binding);
      // Emitted last, so a listener can call setBinding() with another chord and have it stay.
      // setBinding() emits nothing, so this does not loop.
      emit bindingChanged(binding_);
      return;
    }
    case Kind::cleared: {
      stopRecording();
      const auto refusal = reset_ ? reset_() : std::nullopt;
      if (refusal) {
        setMessage(QString::fromStdString(*refusal));
        return;
      }
      setMessage({});
      setBinding(id_.defaultBinding());
      emit bindingChanged(binding_);
      return;
    }
  }
}

void HotkeyField::setMessage(const QString& message) {
  // The same refusal twice in a row is signalled once.
  if (message == message_) return;
  message_ = message;
  emit messageChanged(message_);
}

void HotkeyField::showModifiers(Qt::KeyboardModifiers modifiers) {
  const auto partial = HotkeyRecorderModel::partial(KeyEventMapping::globalFlags(modifiers));
  // With no partial chord to show, as when the last modifier is let go, the prompt comes back.
  setText(QString::fromStdString(partial.value_or(HotkeyRecorderModel::prompt())));
}

void HotkeyField::refresh() {
  QFont f = font();
  f.setItalic(recording_);
  setFont(f);
  if (recording_) {
    setText(QString::fromStdString(HotkeyRecorderModel::prompt()));
  } else {
    setText(QString::fromStdString(binding_.globalDisplay()));
  }
}

}  // namespace morvelt::ui

/*
 * Puts a HotkeyField behind the ChordRecorder interface. The field's decide and reset calls both
 * end in onRecord, its messages go to onRefusal, and after a change the display is read again
 * through current_. The recorder owns itself: it is deleted when its field is destroyed, so the
 * field's parent sets the lifetime of both.
 */
#include "MorveltApp/Ui/HotKeys/HotkeyChordRecorder.h"

namespace morvelt::ui {

HotkeyChordRecorder::HotkeyChordRecorder(app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal,
                                         HotkeyField::Suspend suspend, QWidget* parent)
    : current_(std::move(current)), field_(new HotkeyField(id, parent)) {
  field_->setSuspend(std::move(suspend));
  // Returns no refusal whatever the owner did, so the field goes on to emit bindingChanged, and
  // the refresh connected to it shows the owner's answer.
  field_->setDecide([id, onRecord](const app::HotkeyBinding& chord) -> std::optional<std::string> {
    if (onRecord) onRecord(id, chord);
    return std::nullopt;
  });
  field_->setReset([id, onRecord]() -> std::optional<std::string> {
    if (onRecord) onRecord(id, std::nullopt);
    return std::nullopt;
  });
  // The owner may have kept the previous chord: show what is in force.
  QObject::connect(field_, &HotkeyField::bindingChanged, field_, [this] { refresh(); });
  QObject::connect(field_, &HotkeyField::messageChanged, field_, [id, onRefusal](const QString& message) {
    if (!onRefusal) return;
    onRefusal(id, message.isEmpty() ? std::nullopt : std::optional<std::string>(message.toStdString()));
  });
  // The recorder lives as long as its field.
  QObject::connect(field_, &QObject::destroyed, [self = this] { delete self; });
  // Replaces the standard chord the field starts with.
  refresh();
}

ChordRecorderFactory HotkeyChordRecorder::factory(HotkeyField::Suspend suspend) {
  return [suspend](app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal, QWidget* parent) {
    return static_cast<ChordRecorder*>(
        new HotkeyChordRecorder(id, std::move(current), std::move(onRecord), std::move(onRefusal), suspend, parent));
  };
}

void HotkeyChordRecorder::refresh() {
  if (field_ && current_) field_->setBinding(current_());
}

}  // namespace morvelt::ui

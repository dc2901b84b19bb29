#pragma once
// The settings window's chord recorder made of the hot keys' own field: a chord recorded by
// key position goes to the owner, which stores and registers it; the field then shows the chord
// in force (the previous one when the desktop refused the new one). Keys the field refuses are
// reported as the action's refusal note.

#include <QPointer>

#include "MorveltApp/Ui/HotKeys/HotkeyField.h"
#include "MorveltApp/Ui/Settings/ChordRecorder.h"

namespace morvelt::ui {

class HotkeyChordRecorder final : public ChordRecorder {
 public:
  HotkeyChordRecorder(app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal,
                      HotkeyField::Suspend suspend, QWidget* parent);

  // Recorders over HotkeyField; `suspend` lets go of the global chords while one records.
  static ChordRecorderFactory factory(HotkeyField::Suspend suspend = {});

  [[nodiscard]] QWidget* widget() override { return field_; }
  void refresh() override;
  [[nodiscard]] HotkeyField* field() const noexcept { return field_; }

 private:
  Current current_;
  QPointer<HotkeyField> field_;
};

}  // namespace morvelt::ui

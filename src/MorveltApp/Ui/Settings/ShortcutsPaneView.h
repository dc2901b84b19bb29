#pragma once
// The Shortcuts tab: one chord recorder per global action with the note under it (a refused
// key or a failed registration in red, a conflict in orange), every chord stored and
// registered at once through the Shortcuts pane.

#include <map>
#include <vector>

#include <QLabel>
#include <QWidget>

#include "MorveltApp/Core/Preferences/ShortcutsPane.h"
#include "MorveltApp/Ui/Settings/ChordRecorder.h"

namespace morvelt::ui {

class ShortcutsPaneView final : public QWidget {
 public:
  ShortcutsPaneView(app::ShortcutsPane& pane, const ChordRecorderFactory& recorders, QWidget* parent = nullptr);

  // Recomputes every note; a note with nothing to say is hidden.
  void refreshNotes();

  // The recorders in action order.
  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] ChordRecorder* recorder(app::HotkeyID id) const;
  [[nodiscard]] QLabel* note(app::HotkeyID id) const;

 private:
  app::ShortcutsPane& pane_;
  std::map<app::HotkeyID, ChordRecorder*> fields_;
  std::map<app::HotkeyID, QLabel*> notes_;
};

}  // namespace morvelt::ui

/*
 * Shows one chord recorder and one note for each global action, in the order of
 * HotkeyID::allCases. A recorder reads its chord from the pane and reports new or refused chords
 * back to it; after either report every note is drawn again from the pane. Recorders and notes are
 * then looked up by action.
 */
#include "MorveltApp/Ui/Settings/ShortcutsPaneView.h"

#include <QPointer>
#include <QVBoxLayout>

#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/SettingsGridView.h"

namespace morvelt::ui {

using app::HotkeyID;

ShortcutsPaneView::ShortcutsPaneView(app::ShortcutsPane& pane, const ChordRecorderFactory& recorders, QWidget* parent)
    : QWidget(parent), pane_(pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  std::vector<SettingsGridView::Row> rows;
  std::map<std::ptrdiff_t, QLabel*> notes;
  // The report callbacks test this pointer before touching the view, so a recorder that reports
  // after the view is destroyed does nothing.
  QPointer<ShortcutsPaneView> self(this);
  std::ptrdiff_t index = 0;
  for (const auto id : HotkeyID::allCases) {
    auto* field = recorders(
        id, [this, id] { return pane_.current(id); },
        [this, self](HotkeyID action, std::optional<app::HotkeyBinding> chord) {
          if (!self) return;
          // The pane takes the chord first, since the recorder and the notes are then redrawn from
          // what the pane holds.
          pane_.record(chord, action);
          if (auto* recorder = this->recorder(action)) recorder->refresh();
          refreshNotes();
        },
        [this, self](HotkeyID action, std::optional<std::string> text) {
          if (!self) return;
          pane_.refuse(action, std::move(text));
          refreshNotes();
        },
        this);
    fields_[id] = field;
    rows.push_back({qt(id.title()), field->widget()});
    auto* note = PaneStyle::note({}, true, this);
    // The key is the action's position in allCases, which is also its row number in the form; the
    // loop after build uses it to map placed notes back to their actions.
    notes[index++] = note;
  }
  const auto grid = SettingsGridView::build(rows, notes, {}, this);
  for (std::size_t i = 0; i < HotkeyID::allCases.size(); ++i) {
    if (const auto it = grid.notes.find(i); it != grid.notes.end()) notes_[HotkeyID::allCases[i]] = it->second;
  }
  layout->addWidget(grid.grid);
  refreshNotes();

  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void ShortcutsPaneView::refreshNotes() {
  const auto lines = pane_.notes();
  for (const auto& [id, label] : notes_) {
    // The pane must supply a line for each action that has a note, even an empty one, as at()
    // throws on a missing key.
    const auto& line = lines.at(id);
    PaneStyle::setNote(label, qt(line.text));
    PaneStyle::paint(
        label, line.tone == app::ChordNotices::Tone::failure ? PaneStyle::Tone::failure : PaneStyle::Tone::warning);
    label->setVisible(!line.text.empty());
  }
}

std::vector<QWidget*> ShortcutsPaneView::keyboardOrder() const {
  std::vector<QWidget*> order;
  for (const auto id : HotkeyID::allCases) {
    if (const auto it = fields_.find(id); it != fields_.end()) order.push_back(it->second->widget());
  }
  return order;
}

ChordRecorder* ShortcutsPaneView::recorder(HotkeyID id) const {
  const auto it = fields_.find(id);
  return it == fields_.end() ? nullptr : it->second;
}

QLabel* ShortcutsPaneView::note(HotkeyID id) const {
  const auto it = notes_.find(id);
  return it == notes_.end() ? nullptr : it->second;
}

}  // namespace morvelt::ui

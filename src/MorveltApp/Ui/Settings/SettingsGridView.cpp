/*
 * Lays out a settings form from rows, notes and trailing widgets. The captions are created and
 * measured first, then SettingsGrid turns the widths and note positions into a list of cells, and
 * a single pass over the cells puts each widget into the grid row of the same number. The result
 * maps row indices to the notes that got a cell, so a pane can find them again.
 */
#include "MorveltApp/Ui/Settings/SettingsGridView.h"

#include <algorithm>
#include <set>

#include <QGridLayout>

#include "MorveltApp/Core/Preferences/SettingsGrid.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"

namespace morvelt::ui {

using app::SettingsGrid;

namespace {

// Notes never wrap narrower than this, however wide the captions.
constexpr int minimumNoteWidth = 160;

}  // namespace

SettingsGridView::Noted SettingsGridView::build(const std::vector<Row>& rows,
                                                const std::map<std::ptrdiff_t, QLabel*>& notes,
                                                const std::vector<QWidget*>& trailing, QWidget* parent) {
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(SettingsGrid::columnSpacing);
  layout->setVerticalSpacing(SettingsGrid::rowSpacing);

  std::vector<QLabel*> captions;
  std::vector<int> widths;
  for (const auto& row : rows) {
    auto* caption = new QLabel(row.caption, grid);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captions.push_back(caption);
    // One width per row, in row order; an empty caption counts as 0 and so adds nothing to the
    // caption column.
    widths.push_back(row.caption.isEmpty() ? 0 : caption->sizeHint().width());
  }
  std::set<std::ptrdiff_t> noteIndices;
  for (const auto& [index, label] : notes) noteIndices.insert(index);
  const auto plan = SettingsGrid::plan(widths, noteIndices, trailing.size());

  Noted result{grid, {}};
  for (std::size_t gridRow = 0; gridRow < plan.cells.size(); ++gridRow) {
    const auto& cell = plan.cells[gridRow];
    const int r = static_cast<int>(gridRow);
    switch (cell.kind) {
      case SettingsGrid::Cell::Kind::row:
        // An empty caption leaves its cell empty, so a form of empty captions has no caption column.
        if (rows[cell.index].caption.isEmpty()) {
          // The label is already a child of the grid; left alive without a cell, it would still
          // belong to the form.
          delete captions[cell.index];
        } else {
          layout->addWidget(captions[cell.index], r, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
        layout->addWidget(rows[cell.index].control, r, 1, Qt::AlignLeft | Qt::AlignVCenter);
        break;
      case SettingsGrid::Cell::Kind::note: {
        auto* note = notes.at(static_cast<std::ptrdiff_t>(cell.index));
        // The note takes the width it wraps to, so its column is wide enough for it.
        note->setWordWrap(true);
        // A plan width of 120 gives 160 here, one of 300 stays 300.
        note->setFixedWidth(std::max(minimumNoteWidth, plan.noteWidth));
        PaneStyle::setNote(note, note->text());
        layout->addWidget(note, r, 1, Qt::AlignLeft | Qt::AlignTop);
        result.notes[cell.index] = note;
        break;
      }
      case SettingsGrid::Cell::Kind::trailing:
        layout->addWidget(trailing[cell.index], r, 0, 1, 2, Qt::AlignLeft);
        break;
    }
  }
  // Notes without a cell still get the grid as their parent, so it deletes them, and are hidden.
  // The sign is tested first because -1 cast to size_t would be a huge index.
  for (const auto& [index, note] : notes) {
    if (index < 0 || !result.notes.contains(static_cast<std::size_t>(index))) {
      note->setParent(grid);
      note->hide();
    }
  }
  layout->setColumnStretch(1, 1);
  return result;
}

}  // namespace morvelt::ui

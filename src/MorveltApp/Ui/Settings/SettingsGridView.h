#pragma once
// The settings panes' two-column form drawn with Qt: captions right-aligned, controls beside
// them, a note under a control where the pane asked for one (hidden and shown by the pane) and
// full-width rows at the end. The arrangement is SettingsGrid's.

#include <map>
#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

namespace morvelt::ui {

class SettingsGridView {
 public:
  SettingsGridView() = delete;

  struct Row {
    QString caption;  // may be empty
    QWidget* control;
  };
  struct Noted {
    QWidget* grid;
    // Row index to its note; only notes that were placed.
    std::map<std::size_t, QLabel*> notes;
  };

  // Builds the form; the notes wrap to the form's note width.
  static Noted build(const std::vector<Row>& rows, const std::map<std::ptrdiff_t, QLabel*>& notes,
                     const std::vector<QWidget*>& trailing, QWidget* parent = nullptr);
};

}  // namespace morvelt::ui

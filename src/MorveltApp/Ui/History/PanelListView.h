#pragma once
// The history panel's list: a list view over the panel's rows that reports a plain click (the
// row becomes the selection), a click with Ctrl (the panel's Command: a mark, never a change of
// the list's own selection), a double click, a right-click or the menu key (the row menu), and
// a scroll near its last row (more rows wanted). Only the panel's controller moves the list's
// selection for a right-click: the list never highlights a row the panel does not act on. Its
// keys go to the panel's key router first (the window's key filter).

#include <QListView>
#include <QStringList>

#include <functional>
#include <optional>

namespace morvelt::ui {

class PanelListView final : public QListView {
 public:
  // Rows from the end at which more rows are asked for.
  static constexpr int nearEndRows = 40;

  explicit PanelListView(QWidget* parent = nullptr);

  std::function<void(int row)> onClick;
  std::function<void(int row)> onCommandClick;
  std::function<void(int row)> onDoubleClick;
  // The row menu: of the row under a right-click (at the click, global), or of the selected row
  // for the menu key (no row, no point).
  std::function<void(std::optional<int> row, std::optional<QPoint> at)> onRowMenu;
  std::function<void()> onNearEnd;
  // A screen reader's actions on a row, by their titles, and running one.
  std::function<QStringList(int row)> rowActionNames;
  std::function<bool(int row, const QString& name)> rowAction;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void scrolled(int value);
};

}  // namespace morvelt::ui

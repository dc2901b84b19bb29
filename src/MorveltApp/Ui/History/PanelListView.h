#pragma once
// The history panel's list: a list view over the panel's rows that reports a plain click (the
// row becomes the selection), a click with Ctrl (the panel's Command: a mark, never a change of
// the list's own selection), a double click, and a scroll near its last row (more rows wanted).
// Its keys go to the panel's key router first (the window's key filter).

#include <QListView>

#include <functional>

namespace morvelt::ui {

class PanelListView final : public QListView {
 public:
  // Rows from the end at which more rows are asked for.
  static constexpr int nearEndRows = 40;

  explicit PanelListView(QWidget* parent = nullptr);

  std::function<void(int row)> onClick;
  std::function<void(int row)> onCommandClick;
  std::function<void(int row)> onDoubleClick;
  std::function<void()> onNearEnd;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void scrolled(int value);
};

}  // namespace morvelt::ui

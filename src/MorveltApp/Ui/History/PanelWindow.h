#pragma once
// The history panel's window on X11: frameless, above every other window and out of the
// taskbar, yet taking the keyboard when it opens (X11 has no window that takes keys without
// being active), so the application that was active before stays the paste target. It reports
// losing the activation to another application, but not to its own menus and dialogs; it moves
// when dragged by its background and resizes from its corner grip.

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace morvelt::ui {

class PanelWindow final : public QWidget {
 public:
  PanelWindow();

  // Another application became active while the panel showed.
  std::function<void()> onLostActivation;
  std::function<void()> onResized;

  // Whether the active window, popup or dialog now is one of the panel's own.
  [[nodiscard]] bool ownWindowActive() const;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void checkActivation();
  std::optional<QPoint> dragFrom_;
};

}  // namespace morvelt::ui

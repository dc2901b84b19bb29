/*
 * A frameless tool window that paints its own background and border, moves when dragged by its
 * surface, and reports when activation leaves it. A loss is checked in two steps: changeEvent
 * notices it, and checkActivation confirms it after the pending events. Being resized or losing
 * activation only runs a callback; the window does not hide itself.
 */
#include "MorveltApp/Ui/History/PanelWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"

namespace morvelt::ui {

PanelWindow::PanelWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Closing only hides the window, so the same object can be shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setFocusPolicy(Qt::NoFocus);
  LayerPaint::keep(this, [](QWidget* w, app::InkAppearance) { w->update(); });
}

bool PanelWindow::ownWindowActive() const {
  if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) return true;
  const QWidget* active = QApplication::activeWindow();
  // A dialog counts as the panel's own when the panel is among its parents.
  for (const QWidget* w = active; w != nullptr; w = w->parentWidget()) {
    if (w == this) return true;
  }
  return false;
}

void PanelWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible()) return;
  // Activation passes through nothing for a moment when a menu of ours opens: look again once
  // the events of the change have been handled.
  QTimer::singleShot(0, this, [this] { checkActivation(); });
}

void PanelWindow::checkActivation() {
  // Everything is tested again, since the window may have been hidden or reactivated in the
  // meantime, or a popup may now be open.
  if (!isVisible() || isActiveWindow() || ownWindowActive()) return;
  if (onLostActivation) onLostActivation();
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (onResized) onResized();
}

void PanelWindow::paintEvent(QPaintEvent*) {
  // The window's own background and a hairline border: frameless, it has no frame to show
  // where it ends.
  const auto appearance = QtInk::current();
  QPainter painter(this);
  painter.fillRect(rect(), QtInk::color(app::Ink::surface(appearance)));
  painter.setPen(QPen(QtInk::color(app::Ink::over(app::Ink::line(appearance), app::Ink::surface(appearance))), 1));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is made one
  // smaller to keep them visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PanelWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Keeps the grip point: pressed at (500, 300) with the window at (420, 250), the offset is
    // (80, 50), and a move to (510, 300) puts the window at (430, 250).
    dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void PanelWindow::mouseMoveEvent(QMouseEvent* event) {
  // Without a press that began here there is no offset, and the move is left to QWidget.
  if (dragFrom_ && event->buttons().testFlag(Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *dragFrom_);
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void PanelWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragFrom_.reset();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace morvelt::ui

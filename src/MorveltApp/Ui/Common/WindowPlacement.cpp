#include "MorveltApp/Ui/Common/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace morvelt::ui {

void WindowPlacement::centreOnPointerScreen(QWidget& window) {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The frame the window manager adds is not known before the window is shown: centre the
  // window's own rectangle, which is within a title bar of the frame's centre.
  const QSize size = window.size().boundedTo(area.size());
  if (size != window.size()) window.resize(size);
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(area.center());
  window.move(placed.topLeft());
}

}  // namespace morvelt::ui

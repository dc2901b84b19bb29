/*
 * Runs a task once on Qt's event loop after a delay; the returned handle watches the timer through
 * a QPointer, so cancelling after the timer has gone does nothing.
 */
#include "MorveltApp/Ui/Settings/QtSchedule.h"

#include <QPointer>
#include <QTimer>

namespace morvelt::ui {

Registration qtAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)] {
    timer->deleteLater();
    task();
  });
  timer->start(static_cast<int>(delay.count()));
  return Registration([guard = QPointer<QTimer>(timer)] {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  });
}

}  // namespace morvelt::ui

#include "Platform/Linux/Qt/QtMainLoop.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace morvelt::linux_qt {
namespace {

int clampedMilliseconds(std::chrono::milliseconds value) {
  const auto count = std::clamp<std::chrono::milliseconds::rep>(value.count(), 0, 24LL * 3600 * 1000);
  return static_cast<int>(count);
}

}  // namespace

QtMainLoop::QtMainLoop() : context_(std::make_unique<QObject>()), thread_(QThread::currentThread()) {}

QtMainLoop::~QtMainLoop() = default;

void QtMainLoop::post(Task task) {
  if (!task) return;
  // Queued invocations on one receiver are delivered in the order they were posted, from any
  // thread; the context's deletion discards those still waiting.
  QMetaObject::invokeMethod(
      context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

Registration QtMainLoop::after(std::chrono::milliseconds delay, Task task) {
  return startTimer(delay, false, std::move(task));
}

Registration QtMainLoop::every(std::chrono::milliseconds interval, Task task) {
  return startTimer(std::max(interval, std::chrono::milliseconds(1)), true, std::move(task));
}

Registration QtMainLoop::startTimer(std::chrono::milliseconds interval, bool repeating, Task task) {
  auto* timer = new QTimer(context_.get());
  timer->setSingleShot(!repeating);
  // A one-shot timer ends a flash or a wait and is expected on time; a repeating one polls, and
  // may be coalesced with the system's other wake-ups.
  timer->setTimerType(repeating ? Qt::CoarseTimer : Qt::PreciseTimer);
  timer->setInterval(clampedMilliseconds(interval));
  auto shared = std::make_shared<Task>(std::move(task));
  QObject::connect(timer, &QTimer::timeout, timer, [timer, shared, repeating] {
    // Keep the task alive through its own run: it may drop the handle that owns the timer.
    auto keep = shared;
    if (!repeating) timer->deleteLater();
    if (*keep) (*keep)();
  });
  timer->start();
  QPointer<QTimer> guard(timer);
  return Registration([guard] {
    if (guard) {
      guard->stop();
      // Deleted from the event loop, never inside its own timeout signal.
      guard->deleteLater();
    }
  });
}

bool QtMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
  // Wakes the wait at least every few milliseconds, so a `done` that another thread flips
  // without posting is seen too, and never sleeps past the deadline.
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(5);
  tick.start();
  QEventLoop loop;
  const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return done();
    loop.processEvents(flags);
  }
}

bool QtMainLoop::isMainThread() const { return QThread::currentThread() == thread_; }

}  // namespace morvelt::linux_qt

#pragma once
// The main loop on Qt's event loop: posted tasks are queued invocations on an object of the
// thread that made the loop (the GUI thread), timers are QTimers whose handles stop them, and
// runUntil pumps the thread's events while it waits. A QCoreApplication (or QApplication) must
// exist before the loop is made and outlive it.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <memory>

#include "Platform/Base/MainLoop.h"

namespace morvelt::linux_qt {

class QtMainLoop final : public MainLoop {
 public:
  QtMainLoop();
  ~QtMainLoop() override;
  QtMainLoop(const QtMainLoop&) = delete;
  QtMainLoop& operator=(const QtMainLoop&) = delete;

  void post(Task task) override;
  Registration after(std::chrono::milliseconds delay, Task task) override;
  Registration every(std::chrono::milliseconds interval, Task task) override;
  // Pumps the thread's events (posted tasks, timers, sockets) until `done` answers true or the
  // time is up. Input events of the user wait until after the wait: a shutdown that waits must
  // not run a menu action meanwhile.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
  [[nodiscard]] bool isMainThread() const override;

 private:
  Registration startTimer(std::chrono::milliseconds interval, bool repeating, Task task);

  // Posted tasks and timers belong to this object; its deletion drops what has not run.
  std::unique_ptr<QObject> context_;
  QThread* thread_;
};

}  // namespace morvelt::linux_qt

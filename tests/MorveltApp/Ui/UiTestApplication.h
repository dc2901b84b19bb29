#pragma once
// One QApplication for a widget test program, on Qt's offscreen platform (no display needed),
// made on first use on the test's thread.

#include <QApplication>
#include <QEventLoop>
#include <cstdlib>

namespace morvelt::test {

inline QApplication& uiTestApplication() {
  static int argc = 1;
  static char name[] = "morveltapp_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Runs what the event loop has queued (deferred rebuilds, queued actions, deletions).
inline void runQueuedEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace morvelt::test

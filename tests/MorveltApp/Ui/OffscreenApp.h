#pragma once
// One QApplication per test process on the offscreen platform (no display needed).

#include <QApplication>
#include <QFont>

#include <cstdlib>

namespace morvelt::test {

inline QApplication& offscreenApp() {
  static int argc = 1;
  static char name[] = "morvelt-ui-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans"));
    return a;
  }();
  return *app;
}

}  // namespace morvelt::test

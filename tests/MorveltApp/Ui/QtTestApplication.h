#pragma once
// One Qt application for a test program, drawing off screen (no display needed), made on
// first use and kept to the end of the program.

#include <QApplication>

#include <cstdlib>

namespace morvelt::test {

inline QApplication& qtApplication() {
  static int argc = 1;
  static char name[] = "morvelt-ui-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace morvelt::test

#pragma once
// One QCoreApplication for a test program, made on first use on the test's thread.

#include <QCoreApplication>

namespace morvelt::test {

inline QCoreApplication& qtTestApplication() {
  static int argc = 1;
  static char name[] = "platform_qt_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

}  // namespace morvelt::test

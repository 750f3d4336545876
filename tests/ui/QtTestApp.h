// Shared QApplication for the widget tests. test_ui links gtest_main, so no
// test owns main(); every widget test calls EnsureQtApp() before it creates a
// widget. The application object lives until the test program ends.
#pragma once

#include <QApplication>

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Shared QApplication for the widget tests. test_ui links gtest_main, so no
// test owns main(); every widget test calls EnsureQtApp() before it creates a
// widget. The application object lives until the test program ends.
#pragma once

#include <QApplication>
#include <QString>
#include <ostream>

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

// Lets test failures print Qt texts readably.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

#pragma once
// One application object for the whole test program; widgets need it.
#include <QApplication>

inline QApplication& TestApp() {
  static int Argc = 1;
  static char Name[] = "tests_app";
  static char* Argv[] = {Name, nullptr};
  // Never destroyed: widgets and Qt's own globals may outlive a static application object.
  static QApplication& App = *new QApplication(Argc, Argv);
  return App;
}

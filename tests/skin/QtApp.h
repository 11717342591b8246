#pragma once
// One application object for the whole test program; widgets need it. It is never destroyed:
// Qt's input devices outlive it otherwise and crash at exit.
#include <QApplication>

inline QApplication& TestApp() {
  static int Argc = 1;
  static char Name[] = "tests_skin";
  static char* Argv[] = {Name, nullptr};
  static QApplication* App = new QApplication(Argc, Argv);
  return *App;
}

/*
 * Clears only the minimised bit, so a maximised window comes back maximised, then shows, raises
 * and activates it.
 */
#include "app/BringToFront.h"

#include <QWidget>

void BringToFront(QWidget& Window) {
  Window.setWindowState(Window.windowState() & ~Qt::WindowMinimized);
  Window.show();
  Window.raise();
  Window.activateWindow();
}

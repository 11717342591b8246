#include "app/BringBackWindows.h"

#include <QApplication>

namespace {

void BringBack(QWidget& Window) {
  // A minimised window is still "visible" to Qt; show() alone would leave it on the task bar.
  if (Window.isMinimized()) Window.setWindowState(Window.windowState() & ~Qt::WindowMinimized);
  Window.show();
  Window.raise();
}

}  // namespace

void BringBackWindows(QWidget& PlayerWindow) {
  // Closed windows (the playlist window hidden by its button) stay closed; menus and tooltips
  // are no windows of the user's.
  for (QWidget* Window : QApplication::topLevelWidgets())
    if (Window != &PlayerWindow && Window->isVisible() && Window->windowType() == Qt::Window) BringBack(*Window);
  BringBack(PlayerWindow);
  PlayerWindow.activateWindow();
}

#include "app/BringBackWindows.h"

#include <QApplication>

#include "app/BringToFront.h"

void BringBackWindows(QWidget& PlayerWindow) {
  // Closed windows (the playlist window hidden by its button) stay closed; menus and tooltips
  // are no windows of the user's.
  for (QWidget* Window : QApplication::topLevelWidgets())
    if (Window != &PlayerWindow && Window->isVisible() && Window->windowType() == Qt::Window) BringToFront(*Window);
  BringToFront(PlayerWindow);  // last, so it is the active one
}

/*
 * Centres the window's rectangle on the primary screen's free area; without a primary screen the
 * window stays where it is.
 */
#include "app/CentreOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& Window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    Window.move(screen->availableGeometry().center() - Window.rect().center());
}

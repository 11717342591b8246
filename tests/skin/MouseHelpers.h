#pragma once
// Shown test windows and the enter / leave events QTest does not send by itself.
#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

inline void SendEnter(QWidget* Widget) {
  QEnterEvent Event(QPointF(1, 1), QPointF(1, 1), QPointF(Widget->mapToGlobal(QPoint(1, 1))));
  QApplication::sendEvent(Widget, &Event);
}

inline void SendLeave(QWidget* Widget) {
  QEvent Event(QEvent::Leave);
  QApplication::sendEvent(Widget, &Event);
}

/*
 * Styles a label as a link and calls OnClick on a left click.
 */
#include "app/detail/LinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* Parent) : QLabel(Parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  setPalette(palette);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // Only a left-button release inside the label calls OnClick, so pressing and then dragging off
  // the label cancels the click.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) {
    if (OnClick) OnClick();
  }
}

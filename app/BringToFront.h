#pragma once
// Shows a window in front of the others, restored when it was minimised: show() alone leaves a
// minimised window minimised.
class QWidget;

void BringToFront(QWidget& Window);

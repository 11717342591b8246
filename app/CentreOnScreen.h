#pragma once
// Both windows open in the middle of the primary screen's free area.
class QWidget;

void CentreOnScreen(QWidget& Window);

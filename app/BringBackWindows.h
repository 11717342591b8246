#pragma once
// What a second start without a file, or the desktop's "raise", does: every window of the
// player that is open comes back from the task bar and to the front, the player window on top.
#include <QWidget>

void BringBackWindows(QWidget& PlayerWindow);

#pragma once
// Moving a frameless window by dragging its face. The player window and the playlist window share
// one drag state, owned by the player.
#include <QWidget>

struct TDragState {
  int FDragX = 0;
  int FDragY = 0;
  bool FDragging = false;
  bool FDragMoved = false;
};

// X and Y are client coordinates of the window being dragged.
void DragMouseDown(TDragState& State, int X, int Y);
// The window follows the mouse, so the client point grabbed stays under the cursor.
void DragMouseMove(TDragState& State, QWidget& Window, int X, int Y);
void DragMouseUp(TDragState& State);

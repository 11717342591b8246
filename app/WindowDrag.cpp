/*
 * Moves a window by the distance between the grabbed client point and the current one. Example:
 * grabbed at (10,10), mouse at (15,12), the window moves by (5,2).
 */
#include "app/WindowDrag.h"

void DragMouseDown(TDragState& State, int X, int Y) {
  State.FDragX = X;
  State.FDragY = Y;
  State.FDragging = true;
}

void DragMouseMove(TDragState& State, QWidget& Window, int X, int Y) {
  if (!State.FDragging) return;
  Window.move(Window.x() + X - State.FDragX, Window.y() + Y - State.FDragY);
  // FDragMoved is set and never cleared here, so callers can tell whether a drag moved the window.
  State.FDragMoved = true;
}

void DragMouseUp(TDragState& State) { State.FDragging = false; }

/*
 * Turns key presses and wheel notches into the playback controller's commands. RunPlayerKey looks
 * only at Ctrl, Alt and Meta, so Ctrl+O opens the add dialog and any other held modifier leaves
 * the key unhandled. It returns true when the key was used, so the caller can stop passing it on.
 * The wheel helpers scale the notch count by the same steps as the keys.
 */
#include "app/PlayerKeys.h"

#include "control/PlaybackController.h"

bool RunPlayerKey(TPlaybackController& Control, int Key, Qt::KeyboardModifiers Modifiers,
                  const std::function<void()>& Open) {
  // Shift and keypad flags are masked off, so Shift+Z still runs Previous and keypad arrows act
  // like plain ones.
  const Qt::KeyboardModifiers Held = Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (Held == Qt::ControlModifier && Key == Qt::Key_O) {
    Open();
    return true;
  }
  // Any other held modifier falls through unhandled; Ctrl+Z, for example, is left to the window.
  if (Held != Qt::NoModifier) return false;
  switch (Key) {
    case Qt::Key_Z: Control.Previous(); return true;
    case Qt::Key_X: Control.Play(); return true;
    // Pause holds a playing song and resumes a paused one; on a stopped player it does nothing.
    case Qt::Key_C:
    case Qt::Key_Space: Control.btnPauseClick(); return true;
    case Qt::Key_V: Control.Stop(); return true;
    case Qt::Key_B: Control.Next(); return true;
    case Qt::Key_L: Open(); return true;
    case Qt::Key_Left: Control.SeekBy(-kSeekStepMs); return true;
    case Qt::Key_Right: Control.SeekBy(kSeekStepMs); return true;
    // kVolumeStep is 32768 / 20 in integer division, which is 1638 per press.
    case Qt::Key_Up: Control.SetVolume(Control.Volume() + kVolumeStep); return true;
    case Qt::Key_Down: Control.SetVolume(Control.Volume() - kVolumeStep); return true;
    default: return false;
  }
}

bool IsListNavigationKey(int Key) {
  switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

void WheelVolume(TPlaybackController& Control, int Notches) {
  Control.SetVolume(Control.Volume() + Notches * kVolumeStep);
}

// The count is widened to int64_t before multiplying by 5000, so a large notch count cannot
// overflow int.
void WheelSeek(TPlaybackController& Control, int Notches) { Control.SeekBy(static_cast<int64_t>(Notches) * kSeekStepMs); }

#pragma once
// The keys of the player, as users of skinned players know them:
//   z x c v b   previous, play, pause, stop, next       space       pause
//   left/right  back / on 5 s                           up/down     volume
//   Ctrl+O, L   add songs
// and the mouse wheel: over the face it changes the volume, over the position bar it seeks.
// All of them run the playback controller's commands.
#include <QtCore/qnamespace.h>

#include <functional>

class TPlaybackController;

constexpr int kSeekStepMs = 5000;
// A twentieth of the volume range per key press or wheel notch.
constexpr int kVolumeStep = 32768 / 20;

// True when the key is one of the player's; Open runs the "Add songs" dialog.
bool RunPlayerKey(TPlaybackController& Control, int Key, Qt::KeyboardModifiers Modifiers,
                  const std::function<void()>& Open);
// Keys a list uses to move between its rows, which the player leaves to it.
bool IsListNavigationKey(int Key);
// Notches of the wheel (positive: turned away from the user, louder or later).
void WheelVolume(TPlaybackController& Control, int Notches);
void WheelSeek(TPlaybackController& Control, int Notches);

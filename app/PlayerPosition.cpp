// The time display, the progress slider and seeking by dragging it: the controller keeps the
// position, the slider reports where the user put its thumb.
#include "app/MusicPlayer.h"

void TMusicPlayer::MMHiTimerTimer() { FControl->MMHiTimerTimer(); }

void TMusicPlayer::PlayProgressTrack() { FControl->PlayProgressTrack(PlayProgress->Position()); }

void TMusicPlayer::PlayProgressTrackEnd() { FControl->PlayProgressTrackEnd(PlayProgress->Position()); }

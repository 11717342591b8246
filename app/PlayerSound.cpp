// Volume, balance and the equalizer's seven bands: the sliders report, the controller keeps the
// values and sets the chain.
#include <algorithm>

#include "app/MusicPlayer.h"

void TMusicPlayer::VolumeControlChange() { FControl->SetVolume(VolumeControl->Position()); }

void TMusicPlayer::VolumeControlTrack() {
  // While the slider is dragged, its tooltip shows the text the controller builds for the current
  // volume.
  VolumeControl->setToolTip(QString::fromStdString(FControl->VolumeControlTrack()));
}

void TMusicPlayer::PanningControlChange() { FControl->SetBalance(PanningControl->Position()); }

void TMusicPlayer::PanningControlTrack() {
  PanningControl->setToolTip(QString::fromStdString(FControl->PanningControlTrack()));
}

void TMusicPlayer::SoundControlTrackEnd() { FControl->SoundControlTrackEnd(); }

void TMusicPlayer::EQChange(TMMBitmapSlider* Band) {
  // The band number is the slider's place in BandSliders, so the order of that list decides which
  // band each slider drives.
  const auto Index = std::find(BandSliders.begin(), BandSliders.end(), Band) - BandSliders.begin();
  FControl->SetBandGain(static_cast<int>(Index), Band->Position());
}

// These three labels raise, lower and reset every band at once through the controller.
void TMusicPlayer::MMBitmapLabel11Click() { FControl->IncreaseAllBands(); }
void TMusicPlayer::MMBitmapLabel9Click() { FControl->DecreaseAllBands(); }
void TMusicPlayer::MMBitmapLabel10Click() { FControl->ResetBands(); }

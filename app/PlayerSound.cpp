// Volume, balance and the equalizer's seven bands.
#include <cmath>
#include <cstdlib>

#include "app/MediaKind.h"
#include "app/MusicPlayer.h"
#include "dsp/Equalizer.h"
#include "dsp/Volume.h"

namespace {

int Percent(const TMMBitmapSlider& Slider) {
  return static_cast<int>(std::trunc(static_cast<double>(Slider.Position()) / Slider.MaxValue() * 100));
}

// Half the range is 16384; this is about six percent of it.
constexpr int kBalanceDeadZone = 985;

}  // namespace

void TMusicPlayer::VolumeControlChange() { FEngine.TrackVolume().SetVolumeValues(0, VolumeControl->Position()); }

void TMusicPlayer::VolumeControlTrack() {
  SongTrackTimer.stop();
  const QString Value = QString::number(Percent(*VolumeControl)) + "%";
  JSongLabel->setText("Volume:  " + Value);
  VolumeControl->setToolTip(Value);
}

void TMusicPlayer::PanningControlChange() { FEngine.TrackVolume().SetVolumeValues(1, PanningControl->Position()); }

void TMusicPlayer::PanningControlTrack() {
  SongTrackTimer.stop();
  const int Position = PanningControl->Position();
  QString Hint = "Center";
  if (Position < -kBalanceDeadZone)
    Hint = QString::number(std::abs(Percent(*PanningControl))) + "% Left";
  else if (Position > kBalanceDeadZone)
    Hint = QString::number(Percent(*PanningControl)) + "% Right";
  JSongLabel->setText("Balance:  " + Hint);
  PanningControl->setToolTip(Hint);
}

void TMusicPlayer::RestoreSongLabel() {
  if (FFileMode) {
    const std::string Name = FEngine.FileName();
    JSongLabel->setText(Name.empty() ? QString("Tarq Music Player") : QString::fromStdString(std::string(FileNamePart(Name))));
  } else {
    // The next tick adds the drive.
    JSongLabel->setText(QString("Track %1").arg(FCurrentIndex + 1));
  }
}

void TMusicPlayer::SoundControlTrackEnd() {
  RestoreSongLabel();
  SongTrackTimer.start();
}

void TMusicPlayer::EQChange(TMMBitmapSlider* Band) {
  const int Index = static_cast<int>(std::find(BandSliders.begin(), BandSliders.end(), Band) - BandSliders.begin());
  if (Index < FEngine.EQ().Filters().Count())
    FEngine.EQ().Filters().Items(Index)->SetValue(2, static_cast<float>(Band->Position()));
}

// Each slider shows its own band's gain; setting a slider raises its change, which writes the
// same value back, so band and slider stay equal.
void TMusicPlayer::ApplyBandGains() {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (int i = 0; i < 7 && i < Filters.Count(); ++i)
    BandSliders[i]->SetPosition(static_cast<int>(std::trunc(Filters.Items(i)->Gain())));
}

void TMusicPlayer::MMBitmapLabel11Click() {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (int i = 0; i < 7 && i < Filters.Count(); ++i)
    if (Filters.Items(i)->Gain() < 16) Filters.Items(i)->SetValue(2, Filters.Items(i)->Gain() + 1);
  ApplyBandGains();
}

void TMusicPlayer::MMBitmapLabel9Click() {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (int i = 0; i < 7 && i < Filters.Count(); ++i)
    if (Filters.Items(i)->Gain() > -16) Filters.Items(i)->SetValue(2, Filters.Items(i)->Gain() - 1);
  ApplyBandGains();
}

void TMusicPlayer::MMBitmapLabel10Click() {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  // Every band, so that a band whose slider already shows 0 cannot keep a stale gain.
  for (int i = 0; i < Filters.Count() && i < 7; ++i) Filters.Items(i)->SetValue(2, 0.0f);
  for (auto* Band : BandSliders) Band->SetPosition(0);
}

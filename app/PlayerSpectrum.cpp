/*
 * Creates the spectrum display with fixed colours and analysis settings and hands it back twice:
 * as a widget for the layout, and through Feed for the connector to draw from. The other functions
 * take the plain widget back and dynamic_cast it. A widget that is not this display makes them
 * answer -1, 0 or false, or do nothing.
 */
#include "app/PlayerSpectrum.h"

#include "app/settings/SpectrumStyle.h"
#include "display/Spectrum.h"

QWidget* CreatePlayerSpectrum(QWidget* Parent, TMMDisplayFeed*& Feed) {
  auto* Spectrum = new TMMSpectrum(Parent);
  Spectrum->SetBar1Color(clLime);
  Spectrum->SetBar2Color(clYellow);
  Spectrum->SetInactive1Color(clBlack);
  Spectrum->SetInactive2Color(clBlack);
  Spectrum->SetInactive3Color(clBlack);
  Spectrum->SetPoint1(30);
  Spectrum->SetPoint2(60);
  Spectrum->SetInactiveDoted(true);
  Spectrum->SetMode(mStereo);
  Spectrum->SetBitLength(b16Bit);
  // The display reads its data as 16-bit stereo at 44100 Hz.
  Spectrum->SetSampleRate(44100);
  Spectrum->SetGain(sg6db);
  Spectrum->SetKind(skLines);
  Spectrum->SetDecayMode(dmStepUp);
  Spectrum->SetDecay(6);
  Spectrum->SetVerticalScale(18);
  Spectrum->SetFrequencyScale(2);
  Spectrum->SetPeakDelay(10);
  Spectrum->SetPeakSpeed(1);
  Spectrum->SetShowInfo(false);
  Feed = Spectrum;
  return Spectrum;
}

void SetPlayerSpectrumStyle(QWidget* Widget, int Style) {
  auto* Spectrum = dynamic_cast<TMMSpectrum*>(Widget);
  if (Spectrum == nullptr) return;
  const TSpectrumStyle& Look = SpectrumStyleFor(Style);
  // The style's stored value is cast straight to the spectrum kind, so the order of the styles
  // must match the kind enumeration.
  Spectrum->SetKind(static_cast<TMMSpectrumKind>(Look.Value));
  Spectrum->SetDecayMode(Look.StepUpDecay ? dmStepUp : dmUniform);
}

int PlayerSpectrumKind(QWidget* Widget) {
  auto* Spectrum = dynamic_cast<TMMSpectrum*>(Widget);
  return Spectrum == nullptr ? -1 : static_cast<int>(Spectrum->Kind());
}

float PlayerSpectrumPeakFrequency(QWidget* Widget) {
  auto* Spectrum = dynamic_cast<TMMSpectrum*>(Widget);
  return Spectrum == nullptr ? 0.0f : Spectrum->GetPeak().Freq;
}

bool PlayerSpectrumStepUp(QWidget* Widget) {
  auto* Spectrum = dynamic_cast<TMMSpectrum*>(Widget);
  return Spectrum != nullptr && Spectrum->DecayMode() == dmStepUp;
}

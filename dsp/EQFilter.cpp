/*
 * Holds one band's two frequencies, gain and enabled flag, and calls the change callback only when
 * a stored value differs.
 */
#include "dsp/EQFilter.h"

void TMMEQFilter::SetParams(float Af1, float Af2, float AGain) {
  // Exact float comparison; one notification covers all three values.
  if (Af1 == Ff1 && Af2 == Ff2 && AGain == FGain) return;
  Ff1 = Af1;
  Ff2 = Af2;
  FGain = AGain;
  Changed();
}

void TMMEQFilter::SetValue(int32_t Index, float Value) {
  switch (Index) {
    case 0: SetParams(Value, Ff2, FGain); break;
    case 1: SetParams(Ff1, Value, FGain); break;
    case 2: SetParams(Ff1, Ff2, Value); break;
    default: break;
  }
}

void TMMEQFilter::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TMMEQFilter::Assign(const TMMEQFilter& Source) {
  // Copying through the setters notifies at most twice, once for the values and once for the flag.
  SetParams(Source.f1(), Source.f2(), Source.Gain());
  SetEnabled(Source.Enabled());
}

void TMMEQFilter::Changed() {
  if (FOnChange) FOnChange(this);
}

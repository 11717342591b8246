#pragma once
// One band of the equalizer: a frequency range with a gain in decibels.
#include <cstdint>
#include <functional>

class TMMEQFilter {
 public:
  using TChangeEvent = std::function<void(TMMEQFilter* Sender)>;

  TMMEQFilter() = default;
  TMMEQFilter(float Af1, float Af2, float AGain) : Ff1(Af1), Ff2(Af2), FGain(AGain) {}

  float f1() const { return Ff1; }
  float f2() const { return Ff2; }
  float Gain() const { return FGain; }
  bool Enabled() const { return FEnabled; }

  // Stores all three and notifies when any of them differs.
  void SetParams(float Af1, float Af2, float AGain);
  // 0 = f1, 1 = f2, 2 = Gain; other indexes change nothing.
  void SetValue(int32_t Index, float Value);
  void SetEnabled(bool Value);
  void Assign(const TMMEQFilter& Source);

  // Set by the owning list; empty for a free band.
  void SetOnChange(TChangeEvent Event) { FOnChange = std::move(Event); }

 private:
  void Changed();

  float Ff1 = 0;
  float Ff2 = 0;
  float FGain = 0;
  bool FEnabled = true;
  TChangeEvent FOnChange;
};

#pragma once
// A display that a producer draws on request rather than a running chain: the equalizer
// shows its response on one.
#include <functional>
#include <utility>

#include "dsp/FFTWindow.h"
#include "engine/DisplayFeed.h"

class TMMSpectrumTarget : public TMMDisplayFeed {
 public:
  // A display that goes away first unlinks itself from its producer.
  ~TMMSpectrumTarget() override {
    if (FOnDestroyed) FOnDestroyed();
  }

  virtual void SetWindow(TMMFFTWindow Window) = 0;

  // The display calls this when it wants a frame.
  void NeedData() {
    if (FOnNeedData) FOnNeedData();
  }
  bool HasProducer() const { return static_cast<bool>(FOnNeedData); }
  void SetProducer(std::function<void()> OnNeedData, std::function<void()> OnDestroyed) {
    FOnNeedData = std::move(OnNeedData);
    FOnDestroyed = std::move(OnDestroyed);
  }

 private:
  std::function<void()> FOnNeedData;
  std::function<void()> FOnDestroyed;
};

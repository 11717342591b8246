#pragma once
// The six looks of the spectrum display offered in its pop-up menu, keyed by the value kept in
// the settings file (the display's kind as its ordinal).
#include <array>

struct TSpectrumStyle {
  int Value;              // the display kind's ordinal: 0 dots ... 5 scroll
  const char* ItemName;   // the menu item
  const char* Caption;    // what the menu shows
  bool StepUpDecay;       // the decay mode the item sets: step-up, else uniform
};

constexpr int SpectrumStyleCount = 6;
constexpr int DefaultSpectrumStyle = 3;  // bars

const std::array<TSpectrumStyle, SpectrumStyleCount>& SpectrumStyles();
// The style for a stored value; values outside 0-5 give the bars.
const TSpectrumStyle& SpectrumStyleFor(int Value);

/*
 * Holds the fixed table of spectrum styles, built once on first use, and maps a stored value to
 * its entry.
 */
#include "app/settings/SpectrumStyle.h"

const std::array<TSpectrumStyle, SpectrumStyleCount>& SpectrumStyles() {
  // Each entry sits at the index equal to its own Value, so a value indexes its entry directly.
  static const std::array<TSpectrumStyle, SpectrumStyleCount> styles = {{
      {0, "Dot1", "Dot", false},
      {1, "Line1", "Line", false},
      {2, "VLine1", "VLine", false},
      {3, "Regular1", "Bar", false},
      {4, "Peak1", "Peak", false},
      {5, "Scroll1", "Scroll", true},
  }};
  return styles;
}

const TSpectrumStyle& SpectrumStyleFor(int Value) {
  if (Value < 0 || Value >= SpectrumStyleCount) Value = DefaultSpectrumStyle;
  return SpectrumStyles()[Value];
}

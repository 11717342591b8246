#pragma once
// Colours as the skinned controls store them: 0x00BBGGRR for plain colours, the top bit set for a
// system colour (an index into the widget palette), and one sentinel meaning "take it from the
// bitmap".
#include <QRgb>
#include <cstdint>

#include "engine/ColorValues.h"

constexpr TColor clDefaultTransparent = 0x20000000;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;

// A plain or system colour as an opaque RGB value; the sentinel maps to black.
QRgb ColorToRGB(TColor Color);
// The stored form of an RGB value.
constexpr TColor RGBToColor(QRgb Rgb) {
  return ((Rgb >> 16) & 0xFF) | (Rgb & 0xFF00) | ((Rgb & 0xFF) << 16);
}

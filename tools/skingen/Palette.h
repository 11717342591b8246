#pragma once
// The one palette all of the artwork is drawn from: graphite metal, green LCD, amber for pause.
#include <QRgb>

namespace art {

constexpr QRgb kMetalTop = 0xFF4A4D52;
constexpr QRgb kMetalBottom = 0xFF2B2D31;
constexpr QRgb kBevelLight = 0xFF8A8F97;
constexpr QRgb kBevelDark = 0xFF141518;
constexpr QRgb kOutline = 0xFF0B0C0E;
constexpr QRgb kEngrave = 0xFF9CA2AA;
constexpr QRgb kEngraveShadow = 0xFF17181B;

// The LCD's backplane; the font's background, so that labels blend into the display.
constexpr QRgb kLcd = 0xFF000000;
constexpr QRgb kLcdText = 0xFF6BFF8C;
constexpr QRgb kLcdShadow = 0xFF1C4426;
constexpr QRgb kLcdDim = 0xFF1E3A24;

constexpr QRgb kButtonTop = 0xFF5C6067;
constexpr QRgb kButtonBottom = 0xFF303237;
constexpr QRgb kSymbol = 0xFFC9CED6;
constexpr QRgb kSymbolShadow = 0xFF16171A;
constexpr QRgb kLitGreen = 0xFF7CFF9A;
constexpr QRgb kGlowGreen = 0xFF2E7A44;
constexpr QRgb kLitAmber = 0xFFFFC23D;
constexpr QRgb kGlowAmber = 0xFF86621C;
constexpr QRgb kCloseRed = 0xFFE0554A;

}  // namespace art

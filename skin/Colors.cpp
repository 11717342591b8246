/*
 * Turns a stored colour into opaque RGB, looking system colours up in the application palette at
 * each call.
 */
#include "skin/Colors.h"

#include <QApplication>
#include <QPalette>

QRgb ColorToRGB(TColor Color) {
  if (Color == clDefaultTransparent) return qRgb(0, 0, 0);
  if (Color & clSystemColor) {
    const QPalette Palette = QApplication::palette();
    switch (Color & 0xFF) {
      case 15: return Palette.color(QPalette::Button).rgb();
      case 16: return Palette.color(QPalette::Dark).rgb();
      case 20: return Palette.color(QPalette::Light).rgb();
      case 21: return Palette.color(QPalette::Shadow).rgb();
      case 22: return Palette.color(QPalette::Midlight).rgb();
      // Any other system index falls back to the window colour.
      default: return Palette.color(QPalette::Window).rgb();
    }
  }
  // The low byte is red: 0x0000FF gives qRgb(255, 0, 0).
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

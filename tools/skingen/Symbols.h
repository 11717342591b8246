#pragma once
// Button symbols: drawn plain, pressed, or lit with a glow.
#include <QImage>
#include <initializer_list>

namespace art {

enum TSymbolLook { slPlain, slLitGreen, slLitAmber };

// Draws Rows centred in Image (offset by Dx, Dy) in the given look.
void Symbol(QImage& Image, std::initializer_list<const char*> Rows, TSymbolLook Look, int Dx = 0, int Dy = 0);
// A complete button: body and centred symbol.
QImage SymbolButton(int W, int H, std::initializer_list<const char*> Rows, TSymbolLook Look, int Dx = 0, int Dy = 0);

}  // namespace art

#pragma once
// The bitmap font: a grid of 31 columns and 3 rows of equal cells, and which cell each character
// is drawn from.
#include <QChar>

constexpr int kFontColumns = 31;
constexpr int kFontRows = 3;
constexpr int kBlankFontCell = 92;

// The cell of a character after converting it to upper case; the blank cell for anything unmapped.
int BitmapFontCell(QChar Char);

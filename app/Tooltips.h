#pragma once
// Hints from the "Tooltips" section of the message file, so they can be translated.
#include <QWidget>
#include <initializer_list>

struct TTooltipSlot {
  const char* Key;
  QWidget* Control;
};

// Sets every control's hint to the text of its key; an empty text (a missing key, or "none")
// removes the hint. Writes the default message file first when the installation has none, so a
// first start shows every hint.
void LoadTooltips(std::initializer_list<TTooltipSlot> Slots);

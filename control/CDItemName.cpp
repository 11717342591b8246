/*
 * Reads CD track item names by fixed character positions, as in D:\Track03.cda, builds such names,
 * and turns a packed MSF length into milliseconds.
 */
#include "control/CDItemName.h"

#include <cctype>
#include <cstdio>

namespace {

bool DigitAt(const std::string& Text, size_t Index) {
  return Index < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Index]));
}

}  // namespace

bool IsCDItemText(const std::string& Item) { return Item.find(".cda") != std::string::npos; }

char CDItemDrive(const std::string& Item) {
  if (Item.empty()) return '\0';
  return static_cast<char>(std::toupper(static_cast<unsigned char>(Item[0])));
}

int CDItemTrackNumber(const std::string& Item) {
  // Position 8 is just past the eight characters of "D:\Track".
  if (!DigitAt(Item, 8)) return 0;
  const int first = Item[8] - '0';
  return DigitAt(Item, 9) ? first * 10 + (Item[9] - '0') : first;
}

std::string CDItemName(char Drive, int Number) {
  char text[32];
  std::snprintf(text, sizeof text, "%c:\\Track%02d.cda", Drive, Number);
  return text;
}

int64_t CDTrackLengthMs(uint32_t PackedMsf) {
  const int64_t minutes = PackedMsf & 0xFF;
  const int64_t seconds = (PackedMsf >> 8) & 0xFF;
  const int64_t frames = (PackedMsf >> 16) & 0xFF;
  // There are 75 frames per second. For example, 3 min 25 s 40 frames gives f = 15415, which is
  // 205 s with 40 frames left over, so the result is 205040.
  const int64_t f = (minutes * 60 + seconds) * 75 + frames;
  const int64_t hours = f / 270000;
  const int64_t wholeMinutes = (f / 75 % 3600) / 60;
  const int64_t wholeSeconds = f / 75 % 3600 % 60;
  return hours * 3600000 + wholeMinutes * 60000 + wholeSeconds * 1000 + f % 75;
}

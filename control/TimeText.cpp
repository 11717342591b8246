/*
 * Builds the player's time texts from the shared formatter and converts CD track lengths.
 */
#include "control/TimeText.h"

#include "engine/FormatText.h"
#include "sources/CDTime.h"

std::string PlayerTimeText(int32_t Ms) {
  std::string Text = TimeToString(Ms);
  // The formatter always ends in a point and three digits of milliseconds.
  return Text.size() > 4 ? Text.substr(0, Text.size() - 4) : Text;
}

std::string PlayerTimeLine(int32_t ElapsedMs, int32_t TotalMs) {
  return PlayerTimeText(ElapsedMs) + "      " + PlayerTimeText(TotalMs);
}

int32_t CDTrackMilliseconds(uint32_t LengthMSF) {
  const int32_t F = MSFToFrame(LengthMSF);
  const int32_t Hours = F / 270000;
  const int32_t Min = (F / 75 % 3600) / 60;
  const int32_t Sec = F / 75 % 3600 % 60;
  // Example: 4590 frames give 0 hours, 1 minute, 1 second and 15 leftover frames, so 61015.
  return Hours * 3600000 + Min * 60000 + Sec * 1000 + F % 75;
}

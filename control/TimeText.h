#pragma once
// The texts of the player's time display.
#include <cstdint>
#include <string>

// Minutes and seconds ("1:05") below one hour, hours, minutes and seconds ("1:02:03") from then on.
std::string PlayerTimeText(int32_t Ms);
// "0:00      0:00": elapsed and total with six blanks between.
std::string PlayerTimeLine(int32_t ElapsedMs, int32_t TotalMs);
// A CD track's packed MSF length in the player's milliseconds. The leftover frames count as plain
// milliseconds (0..74), as the track lengths shown everywhere else in the player do.
int32_t CDTrackMilliseconds(uint32_t LengthMSF);

#pragma once
// Texts that describe a format or a position to the user.
#include <cstdint>
#include <string>

#include "engine/WaveFormat.h"

// Name of the format tag, "Unknown" for an unlisted tag or an absent format.
void wioGetFormatName(const TWaveFormatEx* Format, std::string& Name);
// One-line description such as "22.050 kHz, 16 Bit, Stereo". Refreshes the list and decimal
// separators from the user's locale first; main thread only.
void wioGetFormat(const TWaveFormatEx* Format, std::string& Text);
// "m:ss.mmm" below one hour, "h:mm:ss.mmm" from one hour on.
std::string TimeToString(int32_t Time);

// The separators wioGetFormat uses, as last refreshed (initially ',' and '.').
char wioListSeparator();
char wioDecimalSeparator();

#pragma once
// Device results that carry a reason: the low 16 bits are the plain result, the high bits
// number a remembered reason (for example the ALSA error), which the error text appends.
#include <string>

#include "platform/waveout/WaveOut.h"

MMRESULT ResultWithReason(MMRESULT Plain, const std::string& Reason);
inline MMRESULT PlainResult(MMRESULT Result) { return Result & 0xFFFFu; }
// The text for a result, or false when the number is unknown.
bool WaveOutResultText(MMRESULT Result, std::string& Text);

#pragma once
// The time forms used on audio CDs. A packed MSF holds minutes in its lowest byte, seconds in
// the next and frames (1/75 s) in the third.
#include <cstdint>

int32_t MSFToFrame(uint32_t MSF);
// Answers the packed MSF; each part is also written where a target is given.
uint32_t Frame2MSF(int32_t Frame, uint8_t* Minutes = nullptr, uint8_t* Seconds = nullptr, uint8_t* Frames = nullptr);
uint32_t FrameToMSF(int32_t Frame);
int32_t MSFToSecond(uint32_t MSF);
int32_t MSFToTime(uint32_t MSF);
uint32_t TimeToMSF(int32_t Milliseconds);

// A packed MSF from its parts.
constexpr uint32_t MakeMSF(uint32_t Minutes, uint32_t Seconds, uint32_t Frames) {
  return (Minutes & 0xFF) | (Seconds & 0xFF) << 8 | (Frames & 0xFF) << 16;
}

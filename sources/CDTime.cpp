/*
 * Converts between packed MSF values, frame counts at 75 per second, whole seconds and
 * milliseconds; frame and millisecond values are split into parts and packed with MakeMSF.
 */
#include "sources/CDTime.h"

#include <cmath>

namespace {

uint32_t MinutesOf(uint32_t MSF) { return MSF & 0xFF; }
uint32_t SecondsOf(uint32_t MSF) { return MSF >> 8 & 0xFF; }
uint32_t FramesOf(uint32_t MSF) { return MSF >> 16 & 0xFF; }

}  // namespace

int32_t MSFToFrame(uint32_t MSF) {
  // Example: MSF 1:02:30 gives 30 + 150 + 4500 = 4680.
  return static_cast<int32_t>(FramesOf(MSF) + 75 * SecondsOf(MSF) + 4500 * MinutesOf(MSF));
}

uint32_t Frame2MSF(int32_t Frame, uint8_t* Minutes, uint8_t* Seconds, uint8_t* Frames) {
  const auto m = static_cast<uint8_t>(Frame / 4500);
  // Frame 4680 gives minutes 1, seconds 62 % 60 = 2, frames 30; minutes above 255 lose their high
  // bits in the cast.
  const auto s = static_cast<uint8_t>(Frame / 75 % 60);
  const auto f = static_cast<uint8_t>(Frame % 75);
  if (Minutes != nullptr) *Minutes = m;
  if (Seconds != nullptr) *Seconds = s;
  if (Frames != nullptr) *Frames = f;
  return MakeMSF(m, s, f);
}

uint32_t FrameToMSF(int32_t Frame) { return Frame2MSF(Frame); }

int32_t MSFToSecond(uint32_t MSF) { return static_cast<int32_t>(60 * MinutesOf(MSF) + SecondsOf(MSF)); }

int32_t MSFToTime(uint32_t MSF) {
  // Frames are rounded to whole milliseconds: 30 frames give 400.
  return static_cast<int32_t>(60000 * MinutesOf(MSF) + 1000 * SecondsOf(MSF)) +
         static_cast<int32_t>(std::lround(FramesOf(MSF) * (1000.0 / 75.0)));
}

uint32_t TimeToMSF(int32_t Milliseconds) {
  const int32_t minutes = Milliseconds / 60000;
  const int32_t seconds = Milliseconds % 60000 / 1000;
  // Example: 1500 ms gives 0 minutes, 1 second and 500 * 0.075 = 37.5, rounded to 38 frames.
  const auto frames = static_cast<int32_t>(std::lround(Milliseconds % 1000 * 0.075));
  return MakeMSF(static_cast<uint32_t>(minutes), static_cast<uint32_t>(seconds), static_cast<uint32_t>(frames));
}

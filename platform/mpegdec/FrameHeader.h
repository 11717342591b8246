#pragma once
// MPEG audio frame headers, and the frame count a Xing, Info or VBRI header carries.
#include <cstdint>
#include <functional>

struct TFrameHeader {
  int Version = 0;  // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
  int Layer = 0;
  int BitRate = 0;  // kbit/s; 0 = free format
  int SampleRate = 0;
  bool Mono = false;
  int FrameBytes = 0;  // 0 for free format
};

// False for anything that is not a usable frame header.
bool ParseFrameHeader(const uint8_t* Bytes, TFrameHeader& Header);

// Reads Bytes at Offset of the audio window; false when they are not all there.
using TWindowReader = std::function<bool(int64_t Offset, void* Buffer, int32_t Bytes)>;

// The frame count of a VBR header frame that ends exactly where the first audio frame begins
// (the decoder skips that frame and reports where the audio starts); 0 when there is none.
int64_t VbrHeaderFrames(const TWindowReader& Read, int64_t AudioStart);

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
  int SamplesPerFrame = 0;
};

// False for anything that is not a usable frame header.
bool ParseFrameHeader(const uint8_t* Bytes, TFrameHeader& Header);
// Frames of one stream share their version, layer and rate.
bool SameStream(const TFrameHeader& A, const TFrameHeader& B);

// Reads Bytes at Offset of the audio window; false when they are not all there.
using TWindowReader = std::function<bool(int64_t Offset, void* Buffer, int32_t Bytes)>;

struct TStreamStart {
  bool Found = false;
  int64_t AudioStart = 0;    // the first frame the decoder plays
  int64_t HeaderStart = -1;  // where a Xing/Info/VBRI frame at the start is, else -1
  int64_t HeaderFrames = 0;  // the frames it counts that the decoder plays, else 0
  int64_t HeaderBytes = 0;   // the stream bytes it counts from its own start, else 0
};

// Finds the first frame like Stream (same version, layer and rate) past the ID3v2 tags, that
// the next frame confirms (or that ends the window), and looks into it for a VBR header.
TStreamStart FindStreamStart(const TWindowReader& Read, int64_t Length, const TFrameHeader& Stream);

#pragma once
// The length of a stream found by stepping from one frame header to the next, as the decoder
// steps through the frames, without decoding them.
#include <cstdint>

#include "platform/mpegdec/FrameHeader.h"

struct TFrameScan {
  // False when the walk met a frame it cannot step over (free format: no size in the header).
  bool Complete = false;
  // What the decoder delivers, in samples at the first frame's rate: frames of another rate
  // or layer, which a damaged or spliced stream may hold, are converted to it.
  int64_t Samples = 0;
  // The frames do not all have the first frame's bit rate.
  bool VariableRate = false;
  // Damage had to be searched past: how the decoder gets past it is its own affair.
  bool Resynced = false;
};

// Walks the frames from the first audio frame at Start, like Stream, until TagsStart (where
// the trailing tags begin) in a window of Length bytes. Damage is stepped over as the decoder
// steps over it: an ID3v2 tag by its size, anything else by a search for the next confirmed
// frame nearby. A frame cut by the end of the window is no frame; one that runs into the tags
// is (the decoder reads on into them).
TFrameScan ScanFrames(const TWindowReader& Read, int64_t Start, int64_t TagsStart, int64_t Length,
                      const TFrameHeader& Stream);

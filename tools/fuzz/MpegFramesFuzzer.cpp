// libFuzzer entry for the MPEG frame walk and the tags around the audio, over the input in
// memory: find the stream start, the trailing tags and count the frames between them.
#include <cstdint>
#include <cstring>

#include "platform/mpegdec/FrameHeader.h"
#include "platform/mpegdec/FrameScan.h"
#include "platform/mpegdec/StreamTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const int64_t length = static_cast<int64_t>(Size);
  const TWindowReader read = [&](int64_t Offset, void* Buffer, int32_t Bytes) {
    if (Offset < 0 || Bytes < 0 || Offset > length || Bytes > length - Offset) return false;
    std::memcpy(Buffer, Data + Offset, static_cast<size_t>(Bytes));
    return true;
  };
  if (Size >= 10) (void)Id3v2TagBytes(Data);
  // The stream is what the first plausible header says, as the decoder's first look decides.
  TFrameHeader stream;
  bool found = false;
  for (size_t at = 0; at + 4 <= Size && at < 8192 && !found; ++at) found = ParseFrameHeader(Data + at, stream);
  if (!found) return 0;
  const TStreamStart start = FindStreamStart(read, length, stream);
  const int64_t tags = TrailingTagsStart(read, length);
  if (start.Found) (void)ScanFrames(read, start.AudioStart, tags, length, stream);
  return 0;
}

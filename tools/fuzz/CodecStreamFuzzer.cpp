// libFuzzer entry for the FFmpeg codec reader: open the input as a file, decode a stretch, seek
// to the middle and to the start and decode again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codecstream/CodecStream.h"
#include "tools/fuzz/FuzzInputFile.h"

namespace {

void DecodeSome(TCodecStream& Stream, int32_t Frames) {
  std::vector<int16_t> buffer(2 * 1024);
  for (int32_t done = 0; done < Frames;) {
    const int32_t got = Stream.Read(buffer.data(), 1024);
    if (got <= 0) break;
    done += got;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzInputFile input(".audio");
  if (Size > 256 * 1024) return 0;
  const std::string& path = input.Write(Data, Size);
  if (path.empty()) return 0;
  volatile bool looksLikeAudio = IsCodecStreamFile(path);
  (void)looksLikeAudio;
  TCodecStream stream;
  std::string error;
  if (!stream.Open(path, error)) return 0;
  DecodeSome(stream, 48000);
  stream.Seek(stream.Info().Length / 2);
  DecodeSome(stream, 4096);
  stream.Seek(0);
  DecodeSome(stream, 4096);
  return 0;
}

#pragma once
// Everything the codec reader delivers for a file, for tests that compare it with another decode.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codecstream/CodecStream.h"

namespace codectest {

// The rest of the stream from where it stands, interleaved as it delivers it.
template <typename TStream>
std::vector<int16_t> ReadAll(TStream& Stream) {
  std::vector<int16_t> out;
  std::vector<int16_t> block(4096 * 2);
  for (;;) {
    const int32_t got = Stream.Read(block.data(), 4096);
    if (got == 0) break;
    out.insert(out.end(), block.begin(), block.begin() + got * Stream.Info().Channels);
  }
  return out;
}

struct TDecoded {
  bool Ok = false;
  std::string Error;
  TCodecStreamInfo Info;
  std::vector<int16_t> Samples;
};

inline TDecoded DecodeFile(const std::string& Path) {
  TDecoded decoded;
  TCodecStream stream;
  decoded.Ok = stream.Open(Path, decoded.Error);
  if (!decoded.Ok) return decoded;
  decoded.Info = stream.Info();
  decoded.Samples = ReadAll(stream);
  return decoded;
}

}  // namespace codectest

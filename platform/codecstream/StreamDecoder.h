#pragma once
// One decoding library behind the codec reader: FFmpeg for every format it knows, libFLAC for
// native FLAC files (the commonest lossless kind, which so opens without FFmpeg's hundred-odd
// libraries). Each delivers what TCodecStream promises: 16-bit interleaved PCM, mono or stereo,
// gapless and seekable to the sample.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codecstream/CodecStream.h"

class TStreamDecoder {
 public:
  virtual ~TStreamDecoder() = default;
  virtual const TCodecStreamInfo& Info() const = 0;
  virtual int32_t Read(int16_t* Out, int32_t Frames) = 0;
  virtual bool Seek(int64_t Sample) = 0;
  virtual int64_t Position() const = 0;
  virtual const std::string& DamageText() const = 0;
};

// Serves up to Frames frames of Channels samples from Pending (read from PendingAt on, the first
// being sample PendingSample), asking DecodeMore for more whenever it runs dry; fewer only when
// DecodeMore answers false.
template <typename TDecodeMore>
int32_t ReadPending(std::vector<int16_t>& Pending, size_t& PendingAt, int64_t& PendingSample, int32_t Channels,
                    int16_t* Out, int32_t Frames, TDecodeMore&& DecodeMore) {
  int32_t done = 0;
  while (done < Frames) {
    if (Pending.size() <= PendingAt && !DecodeMore()) break;
    const size_t available = (Pending.size() - PendingAt) / Channels;
    const size_t take = std::min<size_t>(available, static_cast<size_t>(Frames - done));
    std::memcpy(Out + static_cast<size_t>(done) * Channels, Pending.data() + PendingAt, take * Channels * sizeof(int16_t));
    PendingAt += take * Channels;
    PendingSample += static_cast<int64_t>(take);
    done += static_cast<int32_t>(take);
  }
  return done;
}

// Each opens Path and decodes its first samples; nullptr with the reason in Error when it cannot.
std::unique_ptr<TStreamDecoder> OpenFfmpegDecoder(const std::string& Path, std::string& Error);
std::unique_ptr<TStreamDecoder> OpenFlacDecoder(const std::string& Path, std::string& Error);

// True when Path holds a native FLAC stream (its "fLaC" mark, after an ID3v2 tag if one leads).
bool IsNativeFlacFile(const std::string& Path);

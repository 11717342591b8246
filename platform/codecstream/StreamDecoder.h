#pragma once
// One decoding library behind the codec reader: FFmpeg for every format it knows, libFLAC for
// native FLAC files (the commonest lossless kind, which so opens without FFmpeg's hundred-odd
// libraries). Each delivers what TCodecStream promises: 16-bit interleaved PCM, mono or stereo,
// gapless and seekable to the sample.
#include <cstdint>
#include <memory>
#include <string>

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

// Each opens Path and decodes its first samples; nullptr with the reason in Error when it cannot.
std::unique_ptr<TStreamDecoder> OpenFfmpegDecoder(const std::string& Path, std::string& Error);
std::unique_ptr<TStreamDecoder> OpenFlacDecoder(const std::string& Path, std::string& Error);

// True when Path holds a native FLAC stream (its "fLaC" mark, after an ID3v2 tag if one leads).
bool IsNativeFlacFile(const std::string& Path);

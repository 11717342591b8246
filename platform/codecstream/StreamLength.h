#pragma once
// How many samples an audio stream holds: as its container states it, or, where the container only
// estimates (raw AAC, a FLAC without a sample count), as its packets add up.
#include <cstdint>
#include <string>

struct AVFormatContext;

struct TStreamLength {
  int64_t Samples = 0;  // per channel, without the encoder's priming; 0 when unknown
  // The container states where the song ends (Ogg's last granule, MP4's duration or iTunes'
  // gapless record) and the decoder's last frame runs past it: samples beyond are padding.
  bool EndsThere = false;
};

TStreamLength FindStreamLength(const std::string& Path, const AVFormatContext& Format, int StreamIndex,
                               int32_t SampleRate);

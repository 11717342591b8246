#pragma once
// Reads the format of a wave, MPEG or codec file (FLAC, Ogg, Opus, M4A, ...) for the player's
// stream labels. Kept apart from the
// window code: the file components' headers and the skin's headers cannot meet in one unit.
#include <memory>
#include <string>

struct TWaveLabels {
  int SampleRate = 0;
  int Bits = 0;
  int Channels = 0;
};

struct TCodecLabels {
  int SampleRate = 0;
  int Bits = 0;       // a lossless file's precision; 0 for lossy codecs
  int BitRate = 0;    // average, kbit/s
  int Channels = 0;
  std::string Codec;  // "FLAC", "Opus", "Vorbis", "AAC", ...
};

struct TMpegLabels {
  int BitRate = 0;   // 0 for a variable bit rate
  bool Mono = false;
  int Layer = 3;
};

class TStreamProbe {
 public:
  TStreamProbe();
  ~TStreamProbe();
  // Both raise EMMError when the file cannot be read.
  TWaveLabels ReadWave(const std::string& Name);
  TMpegLabels ReadMpeg(const std::string& Name);
  // A cue sheet track's labels are its audio file's.
  TCodecLabels ReadCodec(const std::string& Name);

 private:
  struct TFiles;
  std::unique_ptr<TFiles> FFiles;
};

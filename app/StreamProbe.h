#pragma once
// Reads the format of a wave or MPEG file for the player's stream labels. Kept apart from the
// window code: the file components' headers and the skin's headers cannot meet in one unit.
#include <memory>
#include <string>

struct TWaveLabels {
  int SampleRate = 0;
  int Bits = 0;
  int Channels = 0;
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

 private:
  struct TFiles;
  std::unique_ptr<TFiles> FFiles;
};

#pragma once
// MP3 fixtures encoded at test time with sox and lame, in a folder removed afterwards.
#include <cstdint>
#include <string>
#include <vector>

class TMpegFixtures {
 public:
  TMpegFixtures();
  ~TMpegFixtures();
  TMpegFixtures(const TMpegFixtures&) = delete;
  TMpegFixtures& operator=(const TMpegFixtures&) = delete;

  // Empty when sox or lame is missing (the caller skips).
  bool Available() const { return FAvailable; }
  const std::string& Dir() const { return FDir; }
  // Encodes Seconds of a two-tone signal at Rate/Channels with the given lame options; the
  // result is cached by name.
  std::string Encode(const std::string& Name, int Rate, int Channels, double Seconds, const std::string& LameOptions);
  std::string Path(const std::string& Name) const { return FDir + "/" + Name; }

 private:
  std::string FDir;
  bool FAvailable = false;
};

std::vector<uint8_t> ReadFileBytes(const std::string& Name);
void WriteFileBytes(const std::string& Name, const std::vector<uint8_t>& Bytes);
// A RIFF WAVE file with a format chunk of the given tag and Data as its "data" chunk.
std::vector<uint8_t> MakeWaveFile(uint16_t FormatTag, uint16_t Channels, uint32_t Rate, const std::vector<uint8_t>& Data);
// An ID3v2.3 tag of Size bytes of padding (plus its 10-byte header).
std::vector<uint8_t> MakeId3v2(uint32_t Size);

#pragma once
// Just enough of RIFF WAVE to find the format tag and the "data" chunk of a WAVE file that
// carries MPEG audio.
#include <cstdint>
#include <string>

constexpr uint16_t WAVE_FORMAT_MPEG = 0x0050;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;

struct TRiffWaveData {
  bool IsRiffWave = false;  // starts with "RIFF" .... "WAVE"
  bool HasFormat = false;
  uint16_t FormatTag = 0;
  bool HasData = false;
  int64_t DataOffset = 0;
  int64_t DataSize = 0;  // cut to what the file holds; a zero or oversized length means "to the end"
};

// Walks the chunks of an open file; IsRiffWave stays false for anything else.
TRiffWaveData ReadRiffWave(int Fd);
TRiffWaveData ReadRiffWave(const std::string& FileName);

inline bool IsMpegWaveTag(uint16_t Tag) { return Tag == WAVE_FORMAT_MPEG || Tag == WAVE_FORMAT_MPEGLAYER3; }

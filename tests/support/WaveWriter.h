#pragma once
// Small PCM wave files written by the tests themselves.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/WaveFormat.h"

// A PCM wave file of the given format holding Data (whole frames).
inline void WritePcmWave(const std::string& Path, int Rate, int Bits, int Channels, const std::string& Data) {
  TWaveFormatEx Format{};
  Format.wFormatTag = 1;
  Format.nChannels = static_cast<uint16_t>(Channels);
  Format.nSamplesPerSec = static_cast<uint32_t>(Rate);
  Format.wBitsPerSample = static_cast<uint16_t>(Bits);
  Format.nBlockAlign = static_cast<uint16_t>(Channels * ((Bits + 7) / 8));
  Format.nAvgBytesPerSec = Format.nBlockAlign * Format.nSamplesPerSec;
  const uint32_t Size = static_cast<uint32_t>(Data.size());
  std::ofstream Out(Path, std::ios::binary);
  auto U32 = [&](uint32_t V) { Out.write(reinterpret_cast<const char*>(&V), 4); };
  Out.write("RIFF", 4);
  U32(36 + Size);
  Out.write("WAVEfmt ", 8);
  U32(16);
  Out.write(reinterpret_cast<const char*>(&Format), 16);
  Out.write("data", 4);
  U32(Size);
  Out.write(Data.data(), Size);
}

// A PCM wave file with the given format and Seconds of silence.
inline void WriteWave(const std::string& Path, int Rate, int Bits, int Channels, double Seconds = 0.25) {
  const int BlockAlign = Channels * ((Bits + 7) / 8);
  const auto Frames = static_cast<size_t>(Rate * Seconds);
  WritePcmWave(Path, Rate, Bits, Channels, std::string(Frames * static_cast<size_t>(BlockAlign), '\0'));
}

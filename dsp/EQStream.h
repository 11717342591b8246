#pragma once
// The stored form of an equalizer's band list: magic "EQU\0", the list's flag byte, the
// description, the FFT length and the band records, little-endian.
#include <cstdint>
#include <string>
#include <vector>

struct TMMEQBandRecord {
  bool Enabled = true;
  float f1 = 0;
  float f2 = 0;
  float Gain = 0;
};

struct TMMEQStoredList {
  uint8_t Flag = 1;
  std::string Description;
  int32_t FFTLength = 0;
  std::vector<TMMEQBandRecord> Bands;
};

std::vector<uint8_t> WriteEQStream(const TMMEQStoredList& List);
// Throws EMMStreamError: "Invalid Object stream" for a wrong magic or an unknown band class,
// "Stream read error" for data that ends early.
TMMEQStoredList ReadEQStream(const std::vector<uint8_t>& Data);

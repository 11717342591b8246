#pragma once
// Builds RIFF file images byte by byte, so tests can state exactly what a file holds.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/WaveFormat.h"

class RiffImage {
 public:
  using Bytes = std::vector<uint8_t>;

  static void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
  }

  // A chunk with its size field set to Size (default: the real size) and a pad byte when odd.
  static Bytes Chunk(const char* Id, const Bytes& Data, int64_t Size = -1, bool Pad = true) {
    Bytes b;
    PutId(b, Id);
    Put32(b, static_cast<uint32_t>(Size < 0 ? static_cast<int64_t>(Data.size()) : Size));
    b.insert(b.end(), Data.begin(), Data.end());
    if (Pad && (Data.size() & 1) != 0) b.push_back(0);
    return b;
  }

  // BlockAlign and AvgBytes default (-1) to the values the other fields give.
  static Bytes Fmt(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits, int BlockAlign = -1,
                   int64_t AvgBytes = -1, int CbSize = -1) {
    Bytes b;
    const auto block = static_cast<uint16_t>(BlockAlign >= 0 ? BlockAlign : Channels * Bits / 8);
    Put16(b, Tag);
    Put16(b, Channels);
    Put32(b, Rate);
    Put32(b, static_cast<uint32_t>(AvgBytes >= 0 ? AvgBytes : int64_t{block} * Rate));
    Put16(b, block);
    Put16(b, Bits);
    if (CbSize >= 0) Put16(b, static_cast<uint16_t>(CbSize));
    return Chunk("fmt ", b);
  }

  // "RIFF" <size> "WAVE" followed by the chunks; the size field is the real one unless given.
  static Bytes Wave(const std::vector<Bytes>& Chunks, int64_t RiffSize = -1, const char* Form = "WAVE") {
    Bytes body;
    PutId(body, Form);
    for (const Bytes& c : Chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<uint32_t>(RiffSize < 0 ? static_cast<int64_t>(body.size()) : RiffSize));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }

  // Count bytes 0, 1, 2, ... (mod 251, so no two blocks look alike for long).
  static Bytes Ramp(size_t Count) {
    Bytes b(Count);
    for (size_t i = 0; i < Count; ++i) b[i] = static_cast<uint8_t>(i % 251);
    return b;
  }

  static Bytes Cat(std::initializer_list<Bytes> Parts) {
    Bytes b;
    for (const Bytes& p : Parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  }

  static bool WriteFile(const std::string& Path, const Bytes& Data) {
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
    return std::fclose(f) == 0 && ok;
  }

  static Bytes ReadFile(const std::string& Path) {
    Bytes b;
    FILE* f = std::fopen(Path.c_str(), "rb");
    if (f == nullptr) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return b;
  }
};

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& Name) const { return FPath + "/" + Name; }
  const std::string& Root() const { return FPath; }

 private:
  std::string FPath;
};

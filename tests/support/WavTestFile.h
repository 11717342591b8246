#pragma once
// Test-only helpers: a minimal RIFF/WAVE chunk reader, and sox as the independent reference
// that makes fixtures and decodes them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavtest {

struct TTestWav {
  std::vector<uint8_t> Format;  // the fmt chunk, at least 18 bytes (cbSize added when absent)
  std::vector<uint8_t> Data;    // the data chunk as far as the file holds it
};

inline uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

inline bool ReadWav(const std::string& Path, TTestWav& Out) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return false;
  Out = TTestWav{};
  bool data = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint8_t* chunk = file.data() + at;
    const size_t size = std::min<size_t>(Le32(chunk + 4), file.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      Out.Format.assign(chunk + 8, chunk + 8 + size);
      if (Out.Format.size() < 18) Out.Format.resize(18, 0);
    } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
      Out.Data.assign(chunk + 8, chunk + 8 + size);
      data = true;
    }
    at += 8 + size + (size & 1);
  }
  return Out.Format.size() >= 18 && data;
}

class TTempDir {
 public:
  TTempDir() {
    char name[] = "/tmp/tarq-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    FPath = name;
  }
  // Removes only the folder it made.
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

inline bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

inline bool Run(const std::string& Command) { return std::system((Command + " 2>/dev/null").c_str()) == 0; }

// What sox decodes a file to, as 16-bit signed samples, without dither.
inline bool SoxDecode16(const std::string& Path, std::vector<int16_t>& Out) {
  FILE* pipe = popen(("sox -D '" + Path + "' -t raw -e signed -b 16 -L - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return false;
  Out.clear();
  int16_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, sizeof(int16_t), 4096, pipe)) > 0) Out.insert(Out.end(), buffer, buffer + n);
  return pclose(pipe) == 0;
}

inline std::vector<int16_t> AsSamples(const std::vector<uint8_t>& Bytes) {
  std::vector<int16_t> samples(Bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), Bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace wavtest

#pragma once
// A BIN/CUE disc image written at test time: two audio tracks with different tones and a
// data track, with CD-Text and an ISRC in the sheet.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testdisc {

constexpr int kFrameBytes = 2352;
constexpr int kSamplesPerFrame = 588;

// Frames per track: track 1 tone, track 2 tone, track 3 data.
constexpr int kTrackFrames[3] = {113, 157, 40};

// Stereo 16-bit samples of a tone, left and right a little apart so swapped channels show.
inline std::vector<int16_t> Tone(double Hz, int Frames) {
  std::vector<int16_t> samples(static_cast<size_t>(Frames) * kSamplesPerFrame * 2);
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    samples[2 * i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * Hz * t)));
    samples[2 * i + 1] = static_cast<int16_t>(std::lround(9000.0 * std::sin(2 * M_PI * Hz * 1.5 * t)));
  }
  return samples;
}

inline std::string MSF(int Frame) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", Frame / 4500, Frame / 75 % 60, Frame % 75);
  return text;
}

struct TDisc {
  std::filesystem::path Folder;
  std::string Cue;
  std::string Bin;
  std::vector<int16_t> Track1 = Tone(440.0, kTrackFrames[0]);
  std::vector<int16_t> Track2 = Tone(1000.0, kTrackFrames[1]);

  // BinName is the name written in the sheet's FILE line; the file itself is "disc.bin".
  explicit TDisc(const std::string& BinName = "disc.bin") {
    char pattern[] = "/tmp/tarq-disc-XXXXXX";
    Folder = mkdtemp(pattern);
    Bin = (Folder / "disc.bin").string();
    Cue = (Folder / "disc.cue").string();
    std::ofstream bin(Bin, std::ios::binary);
    bin.write(reinterpret_cast<const char*>(Track1.data()), static_cast<std::streamsize>(Track1.size() * 2));
    bin.write(reinterpret_cast<const char*>(Track2.data()), static_cast<std::streamsize>(Track2.size() * 2));
    std::vector<char> data(static_cast<size_t>(kTrackFrames[2]) * kFrameBytes, 0x5A);
    bin.write(data.data(), static_cast<std::streamsize>(data.size()));
    std::ofstream cue(Cue);
    cue << "TITLE \"Two Tones\"\nPERFORMER \"Tarq Test\"\n"
        << "FILE \"" << BinName << "\" BINARY\n"
        << "  TRACK 01 AUDIO\n    TITLE \"Low\"\n    ISRC GBAYE0000001\n    INDEX 01 00:00:00\n"
        << "  TRACK 02 AUDIO\n    TITLE \"High\"\n    INDEX 01 " << MSF(kTrackFrames[0]) << "\n"
        << "  TRACK 03 MODE1/2352\n    INDEX 01 " << MSF(kTrackFrames[0] + kTrackFrames[1]) << "\n";
  }
  ~TDisc() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

// Sets an environment variable for the life of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) {
      FHad = true;
      FOld = old;
    }
    setenv(Name, Value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (FHad) {
      setenv(FName.c_str(), FOld.c_str(), 1);
    } else {
      unsetenv(FName.c_str());
    }
  }

 private:
  std::string FName;
  std::string FOld;
  bool FHad = false;
};

}  // namespace testdisc

// The time to find the exact length of a 10-minute MP3 that has no VBR header (the frame walk
// the decoder library runs when it loads such a file) beside a full decode of the same file
// by the mpg123 program, measured in one run. Goal: the length takes at most 5 % of the decode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "sources/MMMPEGFile.h"
#include "sources/MpegProbes.h"

namespace {

constexpr int kSeconds = 600;
constexpr int kRuns = 5;

// A sweep under noise, so the encoder's bit rate really varies; -t leaves out the VBR header.
std::string MakeFixture() {
  const std::string dir = (std::filesystem::temp_directory_path() / "tarq-bench-mpeg").string();
  std::filesystem::create_directories(dir);
  const std::string mp3 = dir + "/ten-minutes-headerless.mp3";
  if (std::filesystem::exists(mp3)) return mp3;
  const std::string wav = dir + "/ten-minutes.wav";
  const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSeconds) +
                              " sine 100-8000 pinknoise tremolo 0.2 60 gain -8 2>/dev/null && lame --quiet -V 2 -t '" +
                              wav + "' '" + mp3 + ".part' && mv '" + mp3 + ".part' '" + mp3 + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok ? mp3 : std::string();
}

// The best wall time of kRuns runs, in milliseconds (noise on a shared machine only slows).
double BestMs(const std::function<void()>& Run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::string mp3 = MakeFixture();
  if (mp3.empty()) {
    std::fprintf(stderr, "bench_MpegScan: sox and lame are needed to make the test file\n");
    return 1;
  }
  if (!mpegLoadDecoder()) return 1;
  TMpegFileInfo info{};
  bool exact = true;
  // What a playlist pays for the file's length: a probe that loads it and walks its frames.
  const double walk = BestMs([&] { exact = GetMpegFileInfo(mp3, info) && exact; });
  // libmpg123's own scan of the same file, on a file already loaded.
  TMMMPEGFile file;
  file.SetFileName(mp3);
  const double libraryScan = BestMs([&] { file.ScanFile(true, 0, nullptr); });
  const std::string decodeCommand = "mpg123 -q -w /dev/null '" + mp3 + "' 2>/dev/null";
  int failures = 0;
  const double decode = BestMs([&] { failures += std::system(decodeCommand.c_str()) != 0; });
  if (!exact || failures > 0) {
    std::fprintf(stderr, "bench_MpegScan: the probe or mpg123 failed\n");
    return 1;
  }
  std::printf("Length of a %d s 44.1 kHz stereo MP3 without a VBR header (lame -V 2 -t), %.1f MiB, best of %d:\n",
              kSeconds, static_cast<double>(std::filesystem::file_size(mp3)) / (1 << 20), kRuns);
  std::printf("  frame walk on loading (GetMpegFileInfo) %9.2f ms  (%d frames, bit rate %s)\n", walk, info.Frames,
              info.BitRate == 0 ? "VBR" : std::to_string(info.BitRate).c_str());
  std::printf("  libmpg123's mpg123_scan                 %9.2f ms  (%d frames)\n", libraryScan, file.Frames());
  std::printf("  mpg123 -w /dev/null (full decode)       %9.2f ms\n", decode);
  std::printf("  walk / decode                           %9.2f %%  (goal <= 5 %%)\n", 100.0 * walk / decode);
  return 0;
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/WaveLength.h"

namespace {

void Put32(std::string& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out += static_cast<char>(V >> (8 * i));
}

// RIFF/WAVE with a format chunk for Rate Hz mono 8-bit, an odd-sized chunk before it, and a data
// chunk that claims DataClaimed bytes but holds DataHeld.
std::string Wave(uint32_t Rate, uint32_t DataClaimed, uint32_t DataHeld) {
  std::string out = "RIFF";
  Put32(out, 0);
  out += "WAVE";
  out += "junk";
  Put32(out, 3);
  out += "abc";
  out += '\0';  // pad byte of the odd chunk
  out += "fmt ";
  Put32(out, 16);
  out += std::string("\x01\x00\x01\x00", 4);
  Put32(out, Rate);
  Put32(out, Rate);  // bytes per second
  out += std::string("\x01\x00\x08\x00", 4);
  out += "data";
  Put32(out, DataClaimed);
  out += std::string(DataHeld, '\x80');
  return out;
}

TEST(WaveLength, FromTheHeaderCutToWhatTheFileHolds) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarq-wavelen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& Name, const std::string& Bytes) {
    std::ofstream(dir / Name, std::ios::binary) << Bytes;
    return (dir / Name).string();
  };
  EXPECT_EQ(WaveFileLengthMs(write("full.wav", Wave(8000, 12000, 12000))), 1500);
  EXPECT_EQ(WaveFileLengthMs(write("short.wav", Wave(8000, 80000, 4000))), 500);  // truncated
  EXPECT_EQ(WaveFileLengthMs(write("zero-rate.wav", Wave(0, 100, 100))), std::nullopt);
  EXPECT_EQ(WaveFileLengthMs(write("cut.wav", Wave(8000, 100, 100).substr(0, 30))), std::nullopt);
  EXPECT_EQ(WaveFileLengthMs(write("text.wav", "just some text, no RIFF at all")), std::nullopt);
  EXPECT_EQ(WaveFileLengthMs((dir / "missing.wav").string()), std::nullopt);
  std::filesystem::remove_all(dir);

  const std::filesystem::path song = std::filesystem::path(TARQ_TESTDATA_DIR) / "mopidy/song1.wav";
  if (!std::filesystem::exists(song)) GTEST_SKIP() << "no shared test data";
  const std::optional<int64_t> length = WaveFileLengthMs(song.string());
  ASSERT_TRUE(length.has_value());
  EXPECT_NEAR(*length, (35292 - 44) * 1000 / 8000, 10);  // 8 kHz, 8-bit mono
}

}  // namespace

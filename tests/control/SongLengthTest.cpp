/*
 * Tests SongLengthMs on wave files, cue-sheet tracks and MPEG files. The wave cases use hand-built
 * RIFF bytes whose length is data bytes over bytes per second, limited to the bytes actually
 * present. The cue cases place a sheet beside a 3 s wave. The MPEG case builds a real file with
 * sox and lame and is skipped when they are not available. Each test works in its own temporary
 * folder named with the process id and removes it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "control/SongLength.h"

namespace {

void Put32(std::string& Out, uint32_t V) {
  // V is written as four bytes, low byte first, the little-endian order RIFF fields use.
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
  // RIFF chunks are padded to an even length, so the 3-byte chunk needs one extra byte before "fmt
  // " begins.
  out += '\0';  // pad byte of the odd chunk
  out += "fmt ";
  Put32(out, 16);
  out += std::string("\x01\x00\x01\x00", 4);
  Put32(out, Rate);
  // For 8-bit mono, bytes per second equal Rate, so the length in ms is data bytes × 1000 / Rate.
  Put32(out, Rate);  // bytes per second
  out += std::string("\x01\x00\x08\x00", 4);
  out += "data";
  Put32(out, DataClaimed);
  out += std::string(DataHeld, '\x80');
  return out;
}

TEST(SongLength, WaveFilesCutToWhatTheFileHolds) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarq-wavelen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& Name, const std::string& Bytes) {
    std::ofstream(dir / Name, std::ios::binary) << Bytes;
    return (dir / Name).string();
  };
  // 12000 bytes at 8000 bytes per second give 1500 ms.
  EXPECT_EQ(SongLengthMs(write("full.wav", Wave(8000, 12000, 12000))), 1500);
  // The header claims 80000 bytes but only 4000 are present: 4000 × 1000 / 8000 = 500 ms.
  EXPECT_EQ(SongLengthMs(write("short.wav", Wave(8000, 80000, 4000))), 500);  // truncated
  // A rate of zero gives no length, rather than a division by zero.
  EXPECT_EQ(SongLengthMs(write("zero-rate.wav", Wave(0, 100, 100))), std::nullopt);
  // The first 30 bytes cover the 12-byte RIFF/WAVE header, the 12-byte padded junk chunk and only
  // part of the format chunk's header.
  EXPECT_EQ(SongLengthMs(write("cut.wav", Wave(8000, 100, 100).substr(0, 30))), std::nullopt);
  EXPECT_EQ(SongLengthMs(write("text.wav", "just some text, no RIFF at all")), std::nullopt);
  EXPECT_EQ(SongLengthMs((dir / "missing.wav").string()), std::nullopt);
  std::filesystem::remove_all(dir);

  const std::filesystem::path song = std::filesystem::path(TARQ_TESTDATA_DIR) / "mopidy/song1.wav";
  if (!std::filesystem::exists(song)) GTEST_SKIP() << "no shared test data";
  const std::optional<int64_t> length = SongLengthMs(song.string());
  ASSERT_TRUE(length.has_value());
  // 35292 bytes less a 44-byte header, at 8000 bytes per second, come to about 4406 ms; the check
  // allows 10 ms either way.
  EXPECT_NEAR(*length, (35292 - 44) * 1000 / 8000, 10);  // 8 kHz, 8-bit mono
}

TEST(SongLength, CueTracksByTheirSheet) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarq-cuelen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // 24000 bytes at 8000 bytes per second make a 3 s wave.
  std::ofstream(dir / "disc.wav", std::ios::binary) << Wave(8000, 24000, 24000);  // 3 s
  std::ofstream(dir / "disc.cue") << "FILE disc.wav WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                                     " TRACK 02 AUDIO\n INDEX 01 00:01:15\n";
  const std::string cue = (dir / "disc.cue").string();
  // 00:01:15 is 75 + 15 = 90 frames, which is 1200 ms.
  EXPECT_EQ(SongLengthMs(cue + "#1"), 1200);         // 90 frames of 1/75 s
  // The last track runs from its index to the end of the wave: 3000 − 1200 = 1800 ms.
  EXPECT_EQ(SongLengthMs(cue + "#2"), 3000 - 1200);  // to the end of the file
  // The sheet has only two tracks, so "#3" has no length.
  EXPECT_EQ(SongLengthMs(cue + "#3"), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(SongLength, MpegFilesByTheirFrames) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarq-mp3len-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "tone.wav").string(), mp3 = (dir / "tone.mp3").string();
  const std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 440 2>/dev/null && lame --quiet -b 128 " +
                           wav + " " + mp3;
  // std::system returns non-zero when either tool is missing or fails, and the test is then
  // skipped.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "sox and lame are needed to make the fixture";
  const std::optional<int64_t> length = SongLengthMs(mp3);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(length.has_value());
  // Two seconds plus the encoder's delay and padding, whole frames of 26 ms.
  EXPECT_GE(*length, 2000);
  // The 2100 ms limit leaves room for about four frames beyond the 2 s of sound.
  EXPECT_LE(*length, 2100);
}

}  // namespace

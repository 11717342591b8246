// The simple sound player on the capture and null devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sync/Sync.h"
#include "platform/waveout/SndPlaySound.h"

namespace {

void PutLE(std::string& Out, uint32_t Value, int Bytes) {
  // Little-endian: the low byte first, for 1 to 4 bytes.
  for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

// 16-bit stereo 44.1 kHz frames counting up, so any reordering shows.
std::string Samples(int Frames) {
  std::string data;
  // Each 4-byte frame ORs f*7 with f shifted up 16 bits; the values change with every frame, so a
  // reordered or repeated frame changes the bytes.
  for (int f = 0; f < Frames; ++f) PutLE(data, static_cast<uint32_t>(f * 7) | static_cast<uint32_t>(f) << 16, 4);
  return data;
}

// Builds a 44-byte canonical header: the RIFF size of 36 plus the data, a 16-byte PCM fmt chunk
// for stereo at 44100 Hz, then the data chunk. DataLength, when it is not UINT32_MAX, replaces the
// size written in the data header, so a test can claim more bytes than follow.
std::string WaveImage(const std::string& Data, uint16_t Bits = 16, uint32_t DataLength = UINT32_MAX) {
  std::string w = "RIFF";
  PutLE(w, 36 + static_cast<uint32_t>(Data.size()), 4);
  w += "WAVEfmt ";
  PutLE(w, 16, 4);
  PutLE(w, 1, 2);
  PutLE(w, 2, 2);
  PutLE(w, 44100, 4);
  // The byte rate is rate times 2 channels times bytes per sample: 176400 for 16 bits, with a
  // block align of 4.
  PutLE(w, 44100 * 2 * Bits / 8, 4);
  PutLE(w, 2 * Bits / 8, 2);
  PutLE(w, Bits, 2);
  w += "data";
  PutLE(w, DataLength == UINT32_MAX ? static_cast<uint32_t>(Data.size()) : DataLength, 4);
  return w + Data;
}

std::string ReadAll(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SndPlaySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarq-snd-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and returns that same buffer.
    Dir = mkdtemp(pattern.data());
    Capture = Dir / "heard.wav";
  }
  void TearDown() override {
    // Stops any sound still playing before its capture folder is removed.
    sndPlaySound(nullptr, 0);
    setenv("TARQ_AUDIO_DEVICE", "null", 1);
    std::filesystem::remove_all(Dir);
  }
  // The capture device writes what is played to Capture; with fast it does not wait for real time.
  void UseCapture(bool Fast) { setenv("TARQ_AUDIO_DEVICE", ("capture:" + Capture.string() + (Fast ? ",fast" : "")).c_str(), 1); }
  // Skips the 44-byte header of the captured WAV file.
  std::string Heard() { return ReadAll(Capture).substr(44); }
  std::string WriteFile(const std::string& Name, const std::string& Content) {
    std::ofstream(Dir / Name, std::ios::binary) << Content;
    return (Dir / Name).string();
  }

  std::filesystem::path Dir;
  std::filesystem::path Capture;
};

TEST_F(SndPlaySoundTest, SyncPlaysTheWholeFileBeforeReturning) {
  UseCapture(true);
  const std::string data = Samples(30000);
  ASSERT_TRUE(sndPlaySound(WriteFile("a.wav", WaveImage(data)).c_str(), SND_SYNC | SND_NODEFAULT));
  EXPECT_EQ(Heard(), data);  // complete once the call returned
}

TEST_F(SndPlaySoundTest, AsyncMemoryImageReturnsAtOnceAndStopKeepsWhatWasHeard) {
  UseCapture(false);
  const std::string data = Samples(44100);  // 1 s
  std::string image = WaveImage(data);
  ASSERT_TRUE(sndPlaySound(image.data(), SND_ASYNC | SND_MEMORY));
  image.assign(image.size(), '\0');  // the player keeps its own copy
  // The test expects no capture file to exist while the sound is still playing.
  EXPECT_FALSE(std::filesystem::exists(Capture));
  SleepMs(200);
  ASSERT_TRUE(sndPlaySound(nullptr, 0));
  const std::string heard = Heard();
  EXPECT_GT(heard.size(), 0u);
  EXPECT_LT(heard.size(), data.size());
  // What was heard is a prefix of the sound: stopping cuts it short without reordering it.
  EXPECT_EQ(heard, data.substr(0, heard.size()));
}

TEST_F(SndPlaySoundTest, LoopRepeatsUntilStoppedAndNoStopLeavesItPlaying) {
  UseCapture(false);
  const std::string data = Samples(2205);  // 50 ms
  const std::string image = WaveImage(data);
  ASSERT_TRUE(sndPlaySound(image.data(), SND_ASYNC | SND_LOOP | SND_MEMORY));
  SleepMs(150);
  // SND_NOSTOP refuses to interrupt the looping sound, so the call fails and the loop keeps
  // playing.
  EXPECT_FALSE(sndPlaySound(image.data(), SND_ASYNC | SND_MEMORY | SND_NOSTOP));
  SleepMs(200);
  ASSERT_TRUE(sndPlaySound(nullptr, 0));
  const std::string heard = Heard();
  // About 350 ms of a 50 ms loop should give well over four passes.
  ASSERT_GT(heard.size(), 4 * data.size());
  for (size_t at = 0; at < heard.size(); at += data.size())
    ASSERT_EQ(heard.compare(at, data.size(), data, 0, std::min(data.size(), heard.size() - at)), 0) << at;
}

TEST_F(SndPlaySoundTest, WhatCannotBePlayedIsRefused) {
  setenv("TARQ_AUDIO_DEVICE", "null", 1);
  const std::string data = Samples(100);
  struct TCase {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"text.wav", "just some text, not a RIFF file at all"},
      {"empty.wav", WaveImage("")},
      {"odd-bits.wav", WaveImage(data, 12)},
      {"no-fmt.wav", std::string("RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd", 24)},
  };
  for (const TCase& c : cases) EXPECT_FALSE(sndPlaySound(WriteFile(c.Name, c.Content).c_str(), SND_SYNC)) << c.Name;
  EXPECT_FALSE(sndPlaySound((Dir / "missing.wav").c_str(), SND_SYNC));
  EXPECT_FALSE(sndPlaySound("not an image", SND_SYNC | SND_MEMORY));
  // An empty device list leaves nothing to play on.
  setenv("TARQ_AUDIO_DEVICE", "", 1);
  EXPECT_FALSE(sndPlaySound(WriteFile("good.wav", WaveImage(data)).c_str(), SND_SYNC));  // no device
}

TEST_F(SndPlaySoundTest, DataChunkCutShortPlaysWhatIsThere) {
  UseCapture(true);
  const std::string data = Samples(1000);
  // The data header claims 1000000 bytes but only 4000 follow; those are played and the call still
  // succeeds.
  ASSERT_TRUE(sndPlaySound(WriteFile("cut.wav", WaveImage(data, 16, 1000000)).c_str(), SND_SYNC));
  EXPECT_EQ(Heard(), data);
}

}  // namespace

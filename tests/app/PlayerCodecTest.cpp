// Songs of the formats beyond WAV and MP3 in the player: their labels, their sound on the real
// chain at a rate the output takes, cue sheet tracks, and songs that cannot be played.
#include <fstream>

#include "app/PlayListLink.h"
#include "app/PlayerChain.h"
#include "app/PlayerSpectrum.h"
#include "platform/msgloop/MessageQueue.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/DiscImage.h"
#include "tests/support/WavTestFile.h"

namespace {

// Runs Command through the shell with both output streams discarded, and reports whether it exited
// with status 0.
bool Make(const std::string& Command) { return std::system((Command + " 2>/dev/null >/dev/null").c_str()) == 0; }

// All three tools must be on the PATH; command -v fails for any one of them that is missing.
bool HaveEncoders() { return Make("command -v sox && command -v flac && command -v opusenc"); }

}  // namespace

TEST_F(PlayerTest, CodecLabelsShowRateAndDepthOrBitRateAndCodec) {
  if (!HaveEncoders()) GTEST_SKIP() << "sox, flac and opusenc make the songs";
  const std::string Wav = File("tone.wav"), Flac = File("tone.flac"), Opus = File("tone.opus");
  // Six seconds of a 440 Hz sine, mono at 48 kHz and 24 bits, encoded below to FLAC and to Opus at
  // 96 kbit/s.
  ASSERT_TRUE(Make("sox -n -r 48000 -c 1 -b 24 " + Wav + " synth 6 sine 440"));
  ASSERT_TRUE(Make("flac -s -f -o " + Flac + " " + Wav + " && opusenc --quiet --bitrate 96 " + Wav + " " + Opus));
  List.Items = {Flac, Opus};
  Click(Player->btnNext);
  EXPECT_EQ(Player->SampleRate->Caption(), "48");
  EXPECT_EQ(Player->KHZLabel->Caption(), "KHz");
  EXPECT_EQ(Player->LayerLabel->Caption(), "24-bit");
  // Mode 4 is the mono picture; stereo files show 5.
  EXPECT_EQ(Player->ModeLabel->BitmapIndex(), 4);
  Click(Player->btnNext);
  // The Opus label shows the file's average bit rate: bytes × 8 over the 6 seconds, in kbit/s; for
  // example 72000 bytes give 96.
  const double AverageKbit = std::filesystem::file_size(Opus) * 8.0 / 6 / 1000;
  // A 5% tolerance lets the average differ a little from the requested 96 kbit/s.
  EXPECT_NEAR(Player->SampleRate->Caption().toInt(), AverageKbit, AverageKbit * 0.05) << "the file's average bit rate";
  EXPECT_EQ(Player->KHZLabel->Caption(), "Bit");
  EXPECT_EQ(Player->LayerLabel->Caption(), "Opus");
}

TEST_F(PlayerTest, ASongThatCannotBePlayedIsPassedOverForTheNext) {
  std::ofstream(File("broken.flac")) << std::string(5000, 'x');
  std::ofstream(File("broken.ogg")) << "OggS and nothing more";
  List.Items = {File("broken.flac"), File("broken.ogg"), Wave("fine.wav")};
  Click(Player->btnPlay);
  // The label shows the first failure, and the player then goes on through broken.ogg to fine.wav
  // by itself.
  EXPECT_EQ(SongLabel(), "Error Reading broken.flac or Device is busy.");
  EXPECT_TRUE(RunUntil([&] { return Engine.Playing(); }, 5000));
  EXPECT_EQ(SongLabel(), "fine.wav");
}

TEST_F(PlayerTest, AListOfNothingButBadSongsStopsWithItsError) {
  std::ofstream(File("a.flac")) << "not audio";
  std::ofstream(File("b.opus")) << "not audio either";
  List.Items = {File("a.flac"), File("b.opus")};
  Click(Player->btnPlay);
  // Pumps for 300 ms with no condition, giving the player time to try every song in the list.
  RunUntil([] { return false; }, 300);
  EXPECT_FALSE(Engine.Playing());
  EXPECT_NE(SongLabel().find("Error Reading"), std::string::npos) << SongLabel();
}

// A 192 kHz 24-bit FLAC through the whole player: the output plays it at 96 kHz and the spectrum
// shows its tone.
TEST(PlayerCodec, AStudioRateFlacPlaysAtTheOutputRateAndTheSpectrumShowsItsTone) {
  if (!HaveEncoders()) GTEST_SKIP() << "sox and flac make the song";
  TestApp();
  wavtest::TTempDir Dir;
  const std::string Wav = Dir.File("hi.wav"), Flac = Dir.File("hi.flac"), Capture = Dir.File("out.wav");
  // Three seconds of a 3000 Hz stereo tone at 192 kHz and 24 bits, 6 dB below full scale.
  ASSERT_TRUE(Make("sox -n -r 192000 -c 2 -b 24 " + Wav + " synth 3 sine 3000 gain -6"));
  ASSERT_TRUE(Make("flac -s -f -o " + Flac + " " + Wav));
  testdisc::TScopedEnv Device("TARQ_AUDIO_DEVICE", "capture:" + Capture);
  testdisc::TScopedEnv Home("TARQ_PLAYER_HOME", Dir.File("home"));
  TPlayerChain Chain;
  TBasicPlayList List;
  TMusicPlayer Player(Chain, List);
  Player.CommandLineDetector.stop();
  Player.show();
  List.Items = {Flac};
  Player.btnPlayClick();
  ASSERT_TRUE(Chain.Playing()) << Player.JSongLabel->text().toStdString();
  // The label shows the file's own rate, while the capture below records the rate the output plays
  // at.
  EXPECT_EQ(Player.SampleRate->Caption(), "192");
  // The tone must show as the spectrum's peak within 400 Hz, within 8 s.
  EXPECT_TRUE(RunUntil([&] { return std::abs(PlayerSpectrumPeakFrequency(Player.MMSpectrum1) - 3000) < 400; }, 8000))
      << "peak at " << PlayerSpectrumPeakFrequency(Player.MMSpectrum1) << " Hz";
  Player.btnStopClick();
  // Stopping, closing the chain and pumping messages complete the capture file before it is read
  // back.
  Chain.Close();
  PumpMessages();
  wavtest::TTestWav Heard;
  ASSERT_TRUE(wavtest::ReadWav(Capture, Heard));
  // In a WAV format chunk the sample rate is the 32-bit little-endian value at byte offset 4.
  EXPECT_EQ(wavtest::Le32(Heard.Format.data() + 4), 96000u) << "the rate the output plays at";
}

// A cue sheet track in the list plays its stretch of the album: the slider spans the track, the
// time counts from its first sample.
TEST(PlayerCodec, ACueTrackPlaysItsStretchWithItsOwnLengthAndTime) {
  if (!HaveEncoders()) GTEST_SKIP() << "sox and flac make the album";
  TestApp();
  wavtest::TTempDir Dir;
  const std::string Wav = Dir.File("album.wav"), Flac = Dir.File("album.flac"), Cue = Dir.File("album.cue");
  ASSERT_TRUE(Make("sox -n -r 44100 -c 2 -b 16 " + Wav + " synth 8 sine 500 gain -6"));
  ASSERT_TRUE(Make("flac -s -f -o " + Flac + " " + Wav));
  // Track 2 starts at 00:05:00 (minutes, seconds, frames), so in an 8 s album it runs from 5 s to
  // the end: 3000 ms.
  std::ofstream(Cue) << "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n";
  testdisc::TScopedEnv Device("TARQ_AUDIO_DEVICE", "null");
  testdisc::TScopedEnv Home("TARQ_PLAYER_HOME", Dir.File("home"));
  TPlayerChain Chain;
  TBasicPlayList List;
  TMusicPlayer Player(Chain, List);
  Player.CommandLineDetector.stop();
  // The #2 after the cue sheet's path picks its second track.
  List.Items = {Cue + "#2"};
  Player.btnPlayClick();
  ASSERT_TRUE(Chain.Playing()) << Player.JSongLabel->text().toStdString();
  EXPECT_EQ(Chain.PlayLength(), 3000);
  EXPECT_EQ(Player.PlayProgress->MaxValue(), 3000);
  // The file's position runs ahead of the output by the buffers filled at the start (< 1 s).
  EXPECT_LT(Chain.FilePosition(), 1500) << "the time counts from the track's start, not the album's";
  // Seeking is relative to the track: 2500 ms is half a second before its end, still within the
  // album's last 3000 ms.
  Chain.SetFilePosition(2500);
  EXPECT_GE(Chain.FilePosition(), 2500);
  EXPECT_LE(Chain.FilePosition(), 3000);
  Player.btnStopClick();
  PumpMessages();
}

// The wave object: loading, range and regions, positions, reading, and whole-file operations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "RiffImage.h"
#include "engine/Errors.h"
#include "sources/Wave.h"

namespace {

using Bytes = RiffImage::Bytes;
using R = RiffImage;

// 8000 Hz mono 16-bit; sample n holds the value n, so a read shows where it came from.
Bytes CountingWave(int Samples, const std::vector<Bytes>& Extra = {}) {
  // Each sample is written as 16-bit little endian.
  Bytes data;
  for (int i = 0; i < Samples; ++i) R::Put16(data, static_cast<uint16_t>(i));
  // The extra chunks go between fmt and data.
  std::vector<Bytes> chunks{R::Fmt(1, 1, 8000, 16)};
  chunks.insert(chunks.end(), Extra.begin(), Extra.end());
  chunks.push_back(R::Chunk("data", data));
  return R::Wave(chunks);
}

// Reads the open wave in pieces of Piece bytes and decodes 16-bit little-endian values. A trailing
// odd byte in a piece is dropped. Reading stops on a result of zero or less, or as soon as
// BytesLeft reaches 0, so the -1 that comes after the end is never needed.
std::vector<int> ReadAllSamples(TMMWave& Wave, int32_t Piece = 64) {
  std::vector<int> samples;
  std::vector<uint8_t> buffer(static_cast<size_t>(Piece));
  for (int32_t got; (got = Wave.ReadDataBytes(buffer.data(), Piece)) > 0;) {
    for (int32_t i = 0; i + 1 < got; i += 2) samples.push_back(buffer[i] | (buffer[i + 1] << 8));
    if (Wave.BytesLeft() == 0) break;
  }
  return samples;
}

// One second of a 16-bit stereo sine: 440 Hz left, 880 Hz right.
Bytes StereoSine(uint32_t Rate) {
  Bytes data;
  for (uint32_t i = 0; i < Rate; ++i) {
    // The amplitude is 12000 on both channels, interleaved left then right.
    R::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / Rate)))));
    R::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 880 * i / Rate)))));
  }
  return R::Wave({R::Fmt(1, 2, Rate, 16), R::Chunk("data", data)});
}

// Opens the wave, reads all of its data as signed 16-bit values and closes it again, so the wave's
// state is the same as before the call.
std::vector<int16_t> ReadAll16(TMMWave& Wave) {
  std::vector<int16_t> values;
  Wave.OpenFile();
  std::vector<uint8_t> buffer(4096);
  for (int32_t got; (got = Wave.ReadDataBytes(buffer.data(), 4096)) > 0;) {
    for (int32_t i = 0; i + 1 < got; i += 2) values.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    if (Wave.BytesLeft() == 0) break;
  }
  Wave.CloseFile();
  return values;
}

// Returns the message of an EMMWaveError, or "(no error)" if nothing is thrown. Other exception
// types pass through.
std::string ErrorText(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EMMWaveError& e) {
    return e.what();
  }
  return "(no error)";
}

class WaveTest : public ::testing::Test {
 protected:
  // Writes Data to Name inside the test's temporary directory and returns the full path.
  std::string File(const std::string& Name, const Bytes& Data) {
    const std::string path = Dir.Path(Name);
    EXPECT_TRUE(R::WriteFile(path, Data));
    return path;
  }
  TempDir Dir;
};

// A missing file and a file without fmt give the same message. Text that is no RIFF file is
// reported as invalid.
TEST_F(WaveTest, LoadingErrors) {
  const std::string text = File("notes.wav", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string noFormat = File("nofmt.wav", R::Wave({R::Chunk("data", R::Ramp(10))}));
  TMMWave wave;
  EXPECT_EQ(ErrorText([&] { wave.SetFileName(Dir.Path("missing.wav")); }), "Error reading wave file");
  EXPECT_EQ(ErrorText([&] { wave.SetFileName(text); }), "Invalid wave file...");
  EXPECT_EQ(ErrorText([&] { wave.SetFileName(noFormat); }), "Error reading wave file");
  // With SetFileMustExist(false), a name that does not exist is taken as an empty wave, for
  // example a recording target.
  wave.SetFileMustExist(false);
  EXPECT_EQ(ErrorText([&] { wave.SetFileName(text); }), "Invalid wave file...") << "an existing file is never ignored";

  int changes = 0;
  TMMObserver observer;
  observer.OnNotify = [&](void*) { ++changes; };
  wave.AddObserver(&observer);
  wave.SetFileName(Dir.Path("to-record.wav"));
  EXPECT_EQ(wave.FileName(), Dir.Path("to-record.wav"));
  EXPECT_TRUE(wave.Empty());
  EXPECT_EQ(changes, 1);
  // Freeing notifies the observer once. A second free has nothing to clear, so it sends no
  // notification.
  wave.FreeWave();
  EXPECT_EQ(changes, 2);
  wave.FreeWave();
  EXPECT_EQ(changes, 2) << "nothing left to clear, no notification";
  wave.RemoveObserver(&observer);
}

TEST_F(WaveTest, PropertiesWithAndWithoutAFile) {
  TMMWave wave;
  EXPECT_EQ(wave.BitLength(), 0);
  // An empty wave reports 11025 Hz, -1 positions and zero lengths.
  EXPECT_EQ(wave.SampleRate(), 11025u);
  EXPECT_EQ(wave.FormatString(), "Unknown");
  EXPECT_EQ(wave.Position(), -1);
  EXPECT_EQ(wave.StartPos(), -1);
  EXPECT_EQ(wave.Length(), 0);
  EXPECT_EQ(wave.DataSize(), 0);
  wave.SetIOBufferSize(1000);
  // A size of 1000 comes back as 8192, while 40000 is kept.
  EXPECT_EQ(wave.IOBufferSize(), 8192);
  wave.SetIOBufferSize(40000);
  EXPECT_EQ(wave.IOBufferSize(), 40000);

  wave.SetFileName(File("a.wav", CountingWave(1000)));
  EXPECT_EQ(wave.BitLength(), 16);
  EXPECT_EQ(wave.Mode(), mMono);
  EXPECT_EQ(wave.SampleRate(), 8000u);
  EXPECT_EQ(wave.FormatString(), "PCM");
  EXPECT_EQ(wave.DataSize(), 1000);
  EXPECT_EQ(wave.FileSize(), 44 + 2000);
  wave.SetTimeFormat(tfMillisecond);
  // 1000 samples at 8000 Hz last 125 ms. At 2 bytes each they are 2000 bytes.
  EXPECT_EQ(wave.Length(), 125);
  wave.SetTimeFormat(tfByte);
  EXPECT_EQ(wave.Length(), 2000);
}

TEST_F(WaveTest, SeekingAndReading) {
  TMMWave wave;
  wave.SetFileName(File("a.wav", CountingWave(1000)));
  wave.OpenFile();
  EXPECT_EQ(ReadAllSamples(wave).size(), 1000u);
  EXPECT_EQ(wave.Position(), 1000);
  uint8_t buffer[8];
  EXPECT_EQ(wave.ReadDataBytes(buffer, 8), -1) << "nothing left";

  wave.SetPosition(5000);
  // Here a position beyond the end lands at the end itself, 1000.
  EXPECT_EQ(wave.Position(), 1000) << "beyond the length lands at the end";
  wave.SetTimeFormat(tfMillisecond);
  EXPECT_EQ(wave.Position(), 125);
  // 50 ms at 8000 Hz is sample 400. That leaves (1000 - 400) * 2 = 1200 bytes.
  wave.SetPosition(50);
  EXPECT_EQ(wave.PositionSamples(), 400);
  EXPECT_EQ(wave.BytesLeft(), 1200);
  ASSERT_EQ(wave.ReadDataSamples(buffer, 2), 2);
  EXPECT_EQ(buffer[0] | (buffer[1] << 8), 400);
  EXPECT_EQ(wave.PositionSamples(), 402);

  // Closing forgets the position; opening again starts where the wave was placed.
  wave.CloseFile();
  // After closing, the sample position reads back as 0.
  EXPECT_EQ(wave.PositionSamples(), 0);
  wave.SetTimeFormat(tfSample);
  wave.SetPosition(990);
  wave.OpenFile();
  EXPECT_EQ(ReadAllSamples(wave).front(), 990);
}

// The header still claims 2000 data bytes, but the file now holds only 1000 of them.
TEST_F(WaveTest, TheLastReadOfAVanishedTailIsOneZeroByte) {
  const std::string path = File("a.wav", CountingWave(1000));
  TMMWave wave;
  wave.SetFileName(path);
  // The file loses its tail after it was described.
  std::filesystem::resize_file(path, 44 + 1000);
  wave.OpenFile();
  std::vector<uint8_t> buffer(4000, 0xEE);
  // The first read returns only the 1000 bytes that exist, yet BytesLeft stays above 0.
  ASSERT_EQ(wave.ReadDataBytes(buffer.data(), 4000), 1000);
  EXPECT_GT(wave.BytesLeft(), 0);
  buffer.assign(4000, 0xEE);
  // The next read returns a single zero byte and ends the range. The byte behind it keeps its 0xEE
  // fill.
  ASSERT_EQ(wave.ReadDataBytes(buffer.data(), 4000), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0xEE);
  EXPECT_EQ(wave.BytesLeft(), 0);
  EXPECT_EQ(wave.PositionSamples(), 1000) << "at the end of the range";
  EXPECT_EQ(wave.ReadDataBytes(buffer.data(), 4000), -1);
}

// The range is 10..60. Going by the expected samples, the first cut removes 20..29 and the second
// removes everything from 55 on. That leaves 10 + 25 = 35 samples.
TEST_F(WaveTest, RangeAndCutListShapeWhatIsRead) {
  TMMWave wave;
  wave.SetFileName(File("a.wav", CountingWave(100)));
  wave.SetStartPos(10);
  wave.SetEndPos(60);
  TMMCutList cuts{{20, 0, 10, 0}, {55, 0, 100, 0}};
  wave.SetCutList(&cuts);
  EXPECT_EQ(wave.LengthSamples(), 35);
  wave.OpenFile();
  std::vector<int> expected;
  for (int i = 10; i < 20; ++i) expected.push_back(i);
  for (int i = 30; i < 55; ++i) expected.push_back(i);
  // Pieces of 6 bytes are 3 samples, so reads cross the gap left by the first cut.
  EXPECT_EQ(ReadAllSamples(wave, 6), expected);

  // Play-list position 15 is 5 samples into the second region, which starts at file sample 30.
  wave.SetPosition(15);
  uint8_t buffer[2];
  ASSERT_EQ(wave.ReadDataBytes(buffer, 2), 2);
  EXPECT_EQ(buffer[0], 35) << "position 15 of the play list is file sample 35";

  // Cutting everything leaves a single region of length 0.
  TMMCutList everything{{0, 0, 100, 0}};
  wave.SetCutList(&everything);
  EXPECT_EQ(wave.Regions().size(), 1u);
  EXPECT_EQ(wave.LengthSamples(), 0);
  wave.SetCutList(nullptr);
  // Without a cut list, only the range is left: 60 - 10 = 50.
  EXPECT_EQ(wave.LengthSamples(), 50);
}

TEST_F(WaveTest, SaveToFileCopiesThePlayedPartWithItsInfo) {
  const Bytes list = R::Chunk("LIST", R::Cat({Bytes{'I', 'N', 'F', 'O'}, R::Chunk("INAM", Bytes{'s', 'o', 'n', 'g', 0})}));
  TMMWave wave;
  wave.SetFileName(File("a.wav", CountingWave(20000, {list})));
  // The range holds 18000 samples, which are 36000 bytes. One second is 8000 samples of 2 bytes,
  // so progress is reported at 16000, 32000 and 36000.
  wave.SetStartPos(100);
  wave.SetEndPos(18100);
  wave.SetInfoChunk("IART", "me");
  std::vector<int32_t> progress;
  wave.OnProgress = [&](TMMWave*, int32_t Current, int32_t Total, bool&) {
    progress.push_back(Current);
    EXPECT_EQ(Total, 36000);
  };
  const std::string target = Dir.Path("copy.wav");
  wave.SaveToFile(target);
  EXPECT_EQ(progress, (std::vector<int32_t>{16000, 32000, 36000})) << "one-second pieces";

  TMMWave copy;
  copy.SetFileName(target);
  EXPECT_EQ(copy.DataSize(), 18000);
  // The copy keeps the file's INAM and also the IART set on the source wave.
  EXPECT_EQ(copy.GetInfoChunk("INAM"), "song");
  EXPECT_EQ(copy.GetInfoChunk("IART"), "me");
  copy.OpenFile();
  const std::vector<int> samples = ReadAllSamples(copy, 1000);
  ASSERT_EQ(samples.size(), 18000u);
  EXPECT_EQ(samples.front(), 100);
  EXPECT_EQ(samples.back(), 18099);
}

TEST_F(WaveTest, AbortedOrFailedSaveLeavesTheTargetAlone) {
  TMMWave wave;
  wave.SetFileName(File("a.wav", CountingWave(20000)));
  const std::string target = File("keep.wav", Bytes{'o', 'l', 'd'});
  wave.OnProgress = [](TMMWave*, int32_t, int32_t, bool& Abort) { Abort = true; };
  // An abort raised by the progress handler leaves the target's old bytes in place.
  EXPECT_EQ(ErrorText([&] { wave.SaveToFile(target); }), "Saving was aborted");
  EXPECT_EQ(R::ReadFile(target), (Bytes{'o', 'l', 'd'}));
  wave.OnProgress = nullptr;
  EXPECT_EQ(ErrorText([&] { wave.SaveToFile(Dir.Path("no/such/dir.wav")); }), "Unable to save wave file");
  EXPECT_EQ(ErrorText([&] { wave.SaveToFile(""); }), "Invalid param passed!");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Root())) files += entry.is_regular_file();
  // The two files are a.wav and keep.wav.
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";

  // Saving over its own file replaces it and describes the new file.
  const std::string own = wave.FileName();
  // Saving over the wave's own file replaces it, and the wave then describes the new file.
  wave.SaveToFile(own);
  EXPECT_EQ(wave.DataSize(), 20000);
  wave.OpenFile();
  EXPECT_EQ(ReadAllSamples(wave, 4000).back(), 19999);
}

TEST_F(WaveTest, ImportFromRaw) {
  Bytes raw;
  for (int i = 0; i < 3000; ++i) R::Put16(raw, static_cast<uint16_t>(i));
  const std::string source = File("take.pcm", raw);
  TMMWave wave;
  // A depth of 12 bits is refused before the source file is read.
  EXPECT_EQ(ErrorText([&] { wave.ImportFromRaw(source, 12, 1, 8000); }), "Invalid param passed!");
  EXPECT_EQ(ErrorText([&] { wave.ImportFromRaw(Dir.Path("none.pcm"), 16, 1, 8000); }), "Unable to import wave file");
  int pieces = 0;
  // The handler aborts on the first progress report.
  wave.OnProgress = [&](TMMWave*, int32_t, int32_t, bool& Abort) { Abort = ++pieces == 1; };
  EXPECT_EQ(ErrorText([&] { wave.ImportFromRaw(source, 16, 2, 1000); }), "Import aborted");
  EXPECT_FALSE(std::filesystem::exists(Dir.Path("take.WAV")));
  wave.OnProgress = nullptr;
  wave.ImportFromRaw(source, 16, 1, 8000);
  // The imported file is created next to the source, with its extension replaced by ".WAV".
  EXPECT_EQ(wave.FileName(), Dir.Path("take.WAV"));
  // 6000 bytes of 16-bit mono are 3000 samples.
  EXPECT_EQ(wave.DataSize(), 3000);
  wave.OpenFile();
  EXPECT_EQ(ReadAllSamples(wave, 512).back(), 2999);
}

TEST_F(WaveTest, InfoFields) {
  TMMWave wave;
  // An id that is unknown, or only three letters long, is reported as not found, even on an empty
  // wave.
  EXPECT_EQ(ErrorText([&] { wave.GetInfoChunk("XYZW"); }), "InfoChunk XYZW not found");
  EXPECT_EQ(ErrorText([&] { wave.SetInfoChunk("INA", "x"); }), "InfoChunk INA not found");
  // A known id on an empty wave gives an empty text.
  EXPECT_EQ(wave.GetInfoChunk("INAM"), "");
  wave.SetFileName(File("a.wav", CountingWave(10)));
  wave.SetInfoChunk("ICMT", "comment");
  EXPECT_EQ(wave.GetInfoChunk("ICMT"), "comment");
}

TEST_F(WaveTest, RecordingCreatesAReadableFile) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 1, 8000);
  const std::string path = File("rec.wav", Bytes{'o', 'l', 'd'});
  TMMWave wave;
  // Creating the file replaces the three bytes already there.
  wave.CreateFile(path, &format);
  EXPECT_EQ(wave.FileName(), path);
  Bytes data;
  for (int i = 0; i < 500; ++i) R::Put16(data, static_cast<uint16_t>(i));
  // 600 bytes are 300 samples, and 200 more samples are 400 bytes: 1000 bytes in all, which are
  // 500 samples.
  ASSERT_EQ(wave.WriteDataBytes(data.data(), 600), 600);
  ASSERT_EQ(wave.WriteDataSamples(data.data() + 600, 200), 200);
  wave.CloseFile();
  EXPECT_EQ(wave.DataSize(), 500);
  TMMWave check;
  check.SetFileName(path);
  check.OpenFile();
  const std::vector<int> samples = ReadAllSamples(check);
  ASSERT_EQ(samples.size(), 500u);
  EXPECT_EQ(samples.back(), 499);
  TMMWave empty;
  // Writing to a wave that was never created returns -1 and throws nothing.
  EXPECT_EQ(empty.WriteDataBytes(data.data(), 2), -1);
  EXPECT_EQ(ErrorText([&] { empty.CreateFile(Dir.Path("no/dir.wav"), &format); }), "Unable to create wave file");
}

TEST_F(WaveTest, MemoryWave) {
  const Bytes image = CountingWave(300);
  TMMWave memory(true);
  std::istringstream stream(std::string(image.begin(), image.end()));
  // true makes this a memory wave, which loads its image from the stream.
  memory.LoadFromStream(stream);
  EXPECT_EQ(memory.DataSize(), 300);
  memory.OpenFile();
  EXPECT_EQ(ReadAllSamples(memory).back(), 299);
  std::ostringstream saved;
  memory.SaveToStream(saved);
  // Saving to a stream gives back the loaded image byte for byte.
  EXPECT_EQ(saved.str(), std::string(image.begin(), image.end()));

  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 1, 8000);
  // Memory waves refuse both creating a file and writing data.
  EXPECT_EQ(ErrorText([&] { memory.CreateFile(Dir.Path("x.wav"), &format); }), "Can't write to MemoryWave");
  EXPECT_EQ(ErrorText([&] { memory.WriteDataBytes("ab", 2); }), "Can't write to MemoryWave");
  std::istringstream junk("not a wave");
  EXPECT_EQ(ErrorText([&] { memory.LoadFromStream(junk); }), "Error reading wave file");
  // A stream that fails to load leaves the previous image in place.
  EXPECT_EQ(memory.DataSize(), 300) << "a failed load keeps the wave";
  EXPECT_EQ(ErrorText([&] { memory.SetFileName(File("t.wav", Bytes{'t'})); }), "Invalid wave file...");

  memory.SetFileName(File("m.wav", CountingWave(40)));
  EXPECT_EQ(memory.DataSize(), 40);
  // Loading from a file also fills the image: 44 header bytes plus 40 samples * 2.
  EXPECT_EQ(memory.MemoryImage().size(), 44u + 80u);

  TMMWave file;
  EXPECT_EQ(ErrorText([&] { file.MemoryImage(); }), "This is not a MemoryWave");
  // Assigning a memory wave to a file wave makes the file wave read the other wave's file.
  file.Assign(memory);
  EXPECT_EQ(file.DataSize(), 40) << "a file wave takes the other's file";
}

TEST_F(WaveTest, ConvertFileChangesDepthChannelsAndRate) {
  TMMWave wave;
  wave.SetFileName(File("sine.wav", StereoSine(44100)));
  const std::vector<int16_t> original = ReadAll16(wave);

  TWaveFormatEx mono8{};
  pcmBuildWaveHeader(&mono8, 8, 1, 44100);
  wave.ConvertFile(Dir.Path("mono8.wav"), &mono8);
  TMMWave converted;
  converted.SetFileName(Dir.Path("mono8.wav"));
  ASSERT_NE(converted.PWaveFormat(), nullptr);
  EXPECT_EQ(converted.PWaveFormat()->wBitsPerSample, 8);
  EXPECT_EQ(converted.PWaveFormat()->nChannels, 1);
  EXPECT_EQ(converted.DataSize(), 44100);
  // Each 8-bit sample is the mix of the two channels, within one 8-bit step.
  converted.OpenFile();
  std::vector<uint8_t> bytes(44100);
  ASSERT_EQ(converted.ReadDataBytes(bytes.data(), 44100), 44100);
  for (size_t i = 0; i < 44100; i += 97) {
    // Each mono sample is the average of the two channels, moved to 8-bit scale: divided by 256
    // and offset by 128. Every 97th sample is checked, within one step.
    const double mix = (original[2 * i] + original[2 * i + 1]) / 2.0 / 256.0 + 128.0;
    EXPECT_NEAR(bytes[i], mix, 1.01) << i;
  }

  TWaveFormatEx half{};
  pcmBuildWaveHeader(&half, 16, 2, 22050);
  wave.ConvertFile(Dir.Path("half.wav"), &half);
  TMMWave resampled;
  resampled.SetFileName(Dir.Path("half.wav"));
  EXPECT_EQ(resampled.PWaveFormat()->nSamplesPerSec, 22050u);
  // The whole second arrives, the converter's tail included.
  EXPECT_NEAR(resampled.DataSize(), 22050, 2);  // in samples
  const std::vector<int16_t> values = ReadAll16(resampled);
  // Sample 1000 lies at 1000/22050 s: compare with the sine there.
  EXPECT_NEAR(values[2000], 12000 * std::sin(2 * M_PI * 440 * 1000.0 / 22050), 120);
}

TEST_F(WaveTest, ConvertFileRefusesNonPcmAndReportsAbort) {
  TMMWave wave;
  wave.SetFileName(File("sine.wav", StereoSine(8000)));
  // A non-PCM target format (tag 0x11) is refused before anything is written.
  TWaveFormatEx adpcm{0x11, 1, 8000, 4055, 256, 4, 2};
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(Dir.Path("x.wav"), &adpcm); }),
            "This wave file is not valid for conversion");
  TWaveFormatEx mono{};
  pcmBuildWaveHeader(&mono, 16, 1, 8000);
  const std::string target = File("keep.wav", Bytes{'o', 'l', 'd'});
  wave.OnProgress = [](TMMWave*, int32_t, int32_t, bool& Abort) { Abort = true; };
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(target, &mono); }), "Conversion aborted");
  EXPECT_EQ(R::ReadFile(target), (Bytes{'o', 'l', 'd'}));
  size_t files = 0;
  // The two files are sine.wav and keep.wav.
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Root())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";
  wave.OnProgress = nullptr;
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(Dir.Path("no/such/dir.wav"), &mono); }), "Unable to convert wave file");
}


TEST_F(WaveTest, PlaySoundHandsTheFileOrTheMemoryImageToTheSoundPlayer) {
  const std::string path = File("count.wav", CountingWave(3000));
  const std::string capture = Dir.Path("heard.wav");
  // This device setting makes playback write what it plays to the capture file, and it is reset to
  // "null" at the end of the test.
  setenv("TARQ_AUDIO_DEVICE", ("capture:" + capture + ",fast").c_str(), 1);
  TMMWave empty;
  // A wave with no file has nothing to play, so PlaySound returns false.
  EXPECT_FALSE(empty.PlaySound(pmSync));
  // Both a file wave and a memory wave must hand all 3000 samples to the player.
  for (bool memory : {false, true}) {
    TMMWave wave(memory);
    wave.SetFileName(path);
    ASSERT_TRUE(wave.PlaySound(pmSync)) << memory;
    TMMWave heard;
    heard.SetFileName(capture);
    heard.OpenFile();
    const std::vector<int> samples = ReadAllSamples(heard, 1000);
    ASSERT_EQ(samples.size(), 3000u) << memory;
    EXPECT_EQ(samples[2999], 2999);
    wave.StopSound();
  }
  setenv("TARQ_AUDIO_DEVICE", "null", 1);
}

}  // namespace

/*
 * Tests the CD reader against disc images named in TARQ_CD_IMAGES, which the reader lists as extra
 * drives at the end of its device list. The tests cover the time conversions, the table of
 * contents, CD-Text and ISRC, the block buffer that serves pulls smaller than a block, reading
 * through a ring buffer in each copy mode, the errors for missing and damaged images and for
 * changes while open, the copy volume and the speed list. Each reading test calls Opened, Started,
 * then pulls, then Stopped and Closed; the ring test puts the ring's own calls after the reader's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/Errors.h"
#include "engine/RingBuffer.h"
#include "platform/msgloop/MessageQueue.h"
#include "sources/CDReader.h"
#include "tests/support/DiscImage.h"
#include "tests/support/PullBuffer.h"

using testdisc::TDisc;
using testdisc::TScopedEnv;

namespace {

// Runs Action and answers the text of the EMMError it raised ("<none>" when it raised none).
std::string ErrorOf(const std::function<void()>& Action) {
  // Only EMMError is caught; any other exception leaves the test through gtest's own handling.
  try {
    Action();
  } catch (const EMMError& e) {
    return e.what();
  }
  return "<none>";
}

// A reader over the given images, pointed at the first of them.
struct TReaderOn {
  // Env and Home are declared before Reader, so the variables are set before the reader is
  // constructed and restored only after it is destroyed; reordering the members would change that.
  explicit TReaderOn(const std::string& Images, int32_t ImageCount = 1)
      : Env("TARQ_CD_IMAGES", Images), Home("TARQ_PLAYER_HOME", "/nonexistent-tarq-home") {
    // Images follow any real drives in the list, so counting back ImageCount from its end finds
    // the first image: with 4 devices and 3 images, FirstImage is 1.
    FirstImage = static_cast<int32_t>(Reader.Devices().size()) - ImageCount;
    Reader.SetDeviceID(FirstImage);
  }
  TScopedEnv Env, Home;
  TMMCDReader Reader;
  int32_t FirstImage = 0;
};

// The bytes are read as native-order 16-bit samples, and an odd trailing byte is dropped.
std::vector<int16_t> AsSamples(const std::vector<char>& Bytes) {
  std::vector<int16_t> samples(Bytes.size() / 2);
  std::memcpy(samples.data(), Bytes.data(), samples.size() * 2);
  return samples;
}

TPulled<char> Pull(TMMDSPComponent& From, uint32_t Bytes) { return PullBuffer(From, Bytes); }

}  // namespace

// A frame is 1/75 second, so 1:02:03 is 60*75 + 2*75 + 3 = 4653 frames. MSFToSecond drops the
// frames, so 3:07:74 gives 187. MSFToTime gives milliseconds, and 74 frames are 986.67 ms, rounded
// to 987. TimeToMSF turns 3725040 ms into 62 min, 5 s and 40 ms, and 40 ms is 3 frames.
TEST(CDTime, ConversionsBetweenTheTimeForms) {
  EXPECT_EQ(MSFToFrame(MakeMSF(2, 0, 0)), 9000);
  EXPECT_EQ(MSFToFrame(MakeMSF(1, 2, 3)), 4500 + 150 + 3);
  uint8_t m = 0, s = 0, f = 0;
  EXPECT_EQ(Frame2MSF(4653, &m, &s, &f), MakeMSF(1, 2, 3));
  EXPECT_EQ(m, 1);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(FrameToMSF(9000), MakeMSF(2, 0, 0));
  EXPECT_EQ(MSFToSecond(MakeMSF(3, 7, 74)), 187);
  EXPECT_EQ(MSFToTime(MakeMSF(0, 0, 74)), 987);
  EXPECT_EQ(MSFToTime(MakeMSF(1, 1, 1)), 61013);
  EXPECT_EQ(TimeToMSF(1000), MakeMSF(0, 1, 0));
  EXPECT_EQ(TimeToMSF(987), MakeMSF(0, 0, 74));
  EXPECT_EQ(TimeToMSF(3725040), MakeMSF(62, 5, 3));
}

TEST(CDReader, DrivesTableOfContentsAndDiskID) {
  TDisc disc;
  TScopedEnv env("TARQ_CD_IMAGES", disc.Cue);
  TScopedEnv home("TARQ_PLAYER_HOME", "/nonexistent-tarq-home");
  TMMCDReader reader;
  // Until a drive is chosen the id is -1, and the name queries answer a fixed text instead of
  // throwing.
  EXPECT_EQ(reader.DeviceID(), -1);
  EXPECT_EQ(reader.DeviceName(), "Invalid DeviceID");
  EXPECT_EQ(reader.DriveLetter(), "Invalid DeviceID");
  ASSERT_FALSE(reader.Devices().empty());
  const auto image = static_cast<int32_t>(reader.Devices().size()) - 1;
  reader.SetDeviceID(image);
  EXPECT_EQ(reader.DeviceName(), disc.Cue);
  // Drive letters count from D by position in the device list, images included.
  EXPECT_EQ(reader.DriveLetter(), std::string(1, static_cast<char>('D' + image)));
  EXPECT_EQ(reader.DeviceType(), dtAUTO);
  EXPECT_TRUE(reader.DeviceReady());
  EXPECT_EQ(reader.DeviceStatus(), cdStopped);
  ASSERT_TRUE(reader.ReadTOC());
  ASSERT_EQ(reader.TrackCount(), 3);
  // Track 2 starts 113 frames after track 1 (263 minus 150) and runs 157 frames (2*75+7). The
  // audio therefore ends 270 frames after 00:02:00, the range the next test copies.
  EXPECT_EQ(uint32_t{reader.Track(0).Start}, MakeMSF(0, 2, 0));
  EXPECT_EQ(uint32_t{reader.Track(1).Start}, MakeMSF(0, 3, 38));
  EXPECT_EQ(uint32_t{reader.Track(1).Length}, MakeMSF(0, 2, 7));
  EXPECT_EQ(reader.Track(2).TrackType, ttData);
  // Starts 2*256, 3*256+38, 5*256+45; with three tracks also the end frame 420+40, plus 1.
  EXPECT_EQ(reader.DiskID(), 512u + 806u + 1325u + 461u);

  ASSERT_TRUE(reader.ReadCDText());
  EXPECT_EQ(reader.CDTextCount(), 1);
  EXPECT_STREQ(reader.CDText(0)->Title[0], "Two Tones");
  // Only track 1 has an ISRC in the image. Track 2 has none and track 4 does not exist, and both
  // give an empty string rather than an error.
  EXPECT_EQ(reader.ReadISRC(1), "GBAYE0000001");
  EXPECT_EQ(reader.ReadISRC(2), "");
  EXPECT_EQ(reader.ReadISRC(4), "");
  EXPECT_TRUE(reader.CanReadCDDA());
  EXPECT_TRUE(reader.CanReadAccurate());
  EXPECT_TRUE(reader.ISRCSupported());
  reader.LockMedia(true);
  reader.LockMedia(false);
  EXPECT_EQ(reader.Position(), 0);
  EXPECT_EQ(reader.CurrentTrack(), 1);
  // Playback through the drive's own audio output is refused for an image with an EMMError.
  EXPECT_EQ(ErrorOf([&] { reader.PlayTrack(1); }),
            "A disc image cannot be played through the drive's audio output");

  reader.SetDeviceID(-1);  // a new drive forgets the old disc
  EXPECT_EQ(reader.TrackCount(), 0);
  EXPECT_EQ(reader.CDTextCount(), 0);
  EXPECT_EQ(reader.DiskID(), 0u);
}

TEST(CDReader, CopyRangeAndTheBlockBufferServingSmallBuffers) {
  TDisc disc;
  TReaderOn on(disc.Cue);
  TMMCDReader& reader = on.Reader;
  // Copy frames count from 00:02:00, so that start is frame 0 and the 270-frame length ends at
  // frame 270.
  reader.SetCopyParams(MakeMSF(0, 2, 0), FrameToMSF(270));  // both audio tracks
  EXPECT_EQ(reader.StartFrame(), 0);
  EXPECT_EQ(reader.EndFrame(), 270);
  reader.SetBlockCount(64);
  int reads = 0, readEnds = 0;
  reader.OnDataRead = [&](TComponent*) { reads++; };
  reader.OnDataReadEnd = [&](TComponent*) { readEnds++; };
  reader.Opened();
  reader.Started();
  std::vector<char> all;
  // A block of 64 frames holds 64*2352 = 150528 bytes, and each 4096-byte pull takes from it.
  // After 36 pulls 147456 bytes are delivered, so pull 37 takes the last 3072, reads the next
  // block (frame 128) and takes 1024 from it. Pulls, not block reads, fire OnDataRead and
  // OnDataReadEnd, hence 37 of each.
  struct { int Buffer; int32_t Frame, Held, Delivered; } expected[] = {
      {1, 64, 150528, 4096}, {2, 64, 150528, 8192}, {36, 64, 150528, 147456}, {37, 128, 150528, 1024}};
  int check = 0;
  for (int buffer = 1; buffer <= 37; ++buffer) {
    TPulled<char> pulled = Pull(reader, 4096);
    ASSERT_EQ(pulled.Data.size(), 4096u);
    all.insert(all.end(), pulled.Data.begin(), pulled.Data.end());
    if (buffer != expected[check].Buffer) continue;
    SCOPED_TRACE(buffer);
    EXPECT_EQ(reader.CurrentFrame(), expected[check].Frame);
    EXPECT_EQ(reader.BlockBytes(), expected[check].Held);
    EXPECT_EQ(reader.BlockDelivered(), expected[check].Delivered);
    ++check;
  }
  std::vector<int16_t> source = disc.Track1;
  source.insert(source.end(), disc.Track2.begin(), disc.Track2.end());
  // The 37 pulls cover 151552 bytes, only part of the 270 frames, so the expected samples are cut
  // to that length.
  source.resize(all.size() / 2);
  EXPECT_EQ(AsSamples(all), source);
  EXPECT_EQ(reads, 37);
  EXPECT_EQ(readEnds, 37);
  reader.Stopped();
  reader.Closed();
}

TEST(CDReader, ReadsThroughTheRingToExactlyTheTrackInEveryCopyMode) {
  TDisc disc;
  for (TMMCDCopyMode mode : {cmNormal, cmBurst, cmSync}) {
    SCOPED_TRACE(mode);
    TReaderOn on(disc.Cue);
    TMMCDReader& reader = on.Reader;
    ASSERT_TRUE(reader.ReadTOC());
    reader.SetBlockCount(64);
    reader.SetCopyMode(mode);
    reader.SetCopyParams(reader.Track(1).Start, reader.Track(1).Length);
    TMMRingBuffer ring;
    ring.SetBufferSize(8192);
    ring.SetNumBuffers(64);
    ring.SetQueueMode(qmRead);
    ring.SetInput(&reader);
    ASSERT_NE(ring.PWaveFormat(), nullptr);
    reader.Opened();
    ring.Opened();
    reader.Started();
    ring.Started();
    // A consumer paced by the ring, as a device playing in real time is.
    std::vector<char> all;
    // The guard bounds the loop in case the ring never reports an end.
    for (int guard = 0; guard < 10000; ++guard) {
      // Once primed, the test pumps messages for up to 5 seconds until the ring holds data before
      // each pull. An empty ring may hand out silence, which the exact comparison below does not
      // allow.
      if (ring.Primed()) {
        ASSERT_TRUE(PumpUntil([&] { return !ring.Empty(); }, 5000));
      }
      TPulled<char> pulled = Pull(ring, 4096);
      all.insert(all.end(), pulled.Data.begin(), pulled.Data.end());
      if (!pulled.More) break;
    }
    // Exact equality: the copy range must yield track 2 with nothing lost, repeated or added.
    EXPECT_EQ(AsSamples(all), disc.Track2);
    ring.Stopped();
    reader.Stopped();
    ring.Closed();
    reader.Closed();
  }
}

TEST(CDReader, MissingAndDamagedDiscsAndRefusedChanges) {
  TDisc disc;
  const std::string damaged = (disc.Folder / "damaged.cue").string();
  // A cue sheet naming a bin file that does not exist.
  std::ofstream(damaged) << "FILE \"nothing.bin\" BINARY\n  TRACK 01 AUDIO\n";
  // Three images, separated by colons: one missing, one damaged, one good.
  TReaderOn on((disc.Folder / "gone.cue").string() + ":" + damaged + ":" + disc.Cue, 3);
  TMMCDReader& reader = on.Reader;
  const std::string noDisc = "No disc in the drive (or its disc image file is missing)";
  const std::string broken = "The disc image is damaged or is not a CD image";
  for (int i = 0; i < 2; ++i) {
    reader.SetDeviceID(on.FirstImage + i);
    const std::string expected = i == 0 ? noDisc : broken;
    // An unusable image reports not ready and answers false from the TOC and CD-Text reads.
    // Opening it throws, and the message tells a missing file from a damaged one.
    EXPECT_FALSE(reader.DeviceReady());
    EXPECT_EQ(reader.DeviceStatus(), cdNotReady);
    EXPECT_FALSE(reader.ReadTOC());
    EXPECT_FALSE(reader.ReadCDText());
    EXPECT_EQ(ErrorOf([&] { reader.OpenDevice(); }), expected);
    EXPECT_EQ(ErrorOf([&] { reader.Opened(); }), expected);
  }
  // An id beyond the device list throws.
  EXPECT_EQ(ErrorOf([&] { reader.SetDeviceID(99); }), "There is no CD drive with this number");

  reader.SetDeviceID(on.FirstImage + 2);
  reader.Opened();
  EXPECT_EQ(ErrorOf([&] { reader.SetDeviceID(on.FirstImage); }), "Change to property while device was open");
  EXPECT_EQ(ErrorOf([&] { reader.SetCopyMode(cmBurst); }), "Change to property while device was open");
  EXPECT_EQ(ErrorOf([&] { reader.SetCopyParams(0, 0); }), "Change to property while device was open");
  EXPECT_EQ(ErrorOf([&] { reader.SetCopySpeed(353); }), "Change to property while device was open");
  EXPECT_EQ(ErrorOf([&] { reader.SetCurrentFrame(5); }), "<none>");  // frame by frame it may jump
  reader.Closed();
  // Even when closed, the reader keeps its fixed stereo format and rejects another.
  TWaveFormatEx mono{};
  pcmBuildWaveHeader(&mono, 16, 1, 44100);
  EXPECT_EQ(ErrorOf([&] { reader.SetPWaveFormat(&mono); }), "It's not allowed to change the WaveFormat");
  EXPECT_EQ(reader.PWaveFormat()->nChannels, 2);
}

TEST(CDReader, ReadingPastTheRangeEndFailsNeverAndCopyVolumeScales) {
  TDisc disc;
  TReaderOn on(disc.Cue);
  TMMCDReader& reader = on.Reader;
  // A volume above 32768 is clamped to 32768.
  reader.SetCopyVolume(40000);
  EXPECT_EQ(reader.CopyVolume(), 32768);
  reader.SetCopyVolume(8192);
  reader.SetCopyParams(MakeMSF(0, 3, 38), FrameToMSF(3));  // the first 3 frames of track 2
  reader.Opened();
  reader.Started();
  // Asking for 65536 bytes yields only the 3 frames of the range, 3 * CDDA_FRAME_BYTES, with More
  // false; a further pull yields nothing.
  TPulled<char> pulled = Pull(reader, 65536);
  ASSERT_EQ(pulled.Data.size(), 3u * CDDA_FRAME_BYTES);
  EXPECT_FALSE(pulled.More);
  const std::vector<int16_t> got = AsSamples(pulled.Data);
  // Half gain through the volume routine: an arithmetic shift, rounding toward minus infinity.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], disc.Track2[i] >> 1) << i;
  EXPECT_TRUE(Pull(reader, 4096).Data.empty());
  // When disabled, the reader fills the whole buffer with zeros and keeps reporting more.
  reader.SetEnabled(false);
  TPulled<char> silent = Pull(reader, 4096);
  EXPECT_EQ(silent.Data, std::vector<char>(4096, 0));
  EXPECT_TRUE(silent.More);
  reader.Stopped();
  reader.Closed();
}

TEST(CDReader, SpeedsGenericFlagAndAMissingLibrary) {
  TDisc disc;
  {
    TReaderOn on(disc.Cue);
    on.Reader.DetectSupportedSpeeds();
    const auto& speeds = on.Reader.Speeds();
    // The list starts with a Default entry followed by the speeds. 1x is 176 and 2x is 353, as 2 *
    // 176.4 = 352.8 rounds up.
    ASSERT_GE(speeds.size(), 6u);
    const std::vector<std::string> first = {"Default", "1x", "2x", "3x", "4x", "6x"};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(speeds[i].Text, first[i]);
    EXPECT_EQ(speeds[1].Speed, 176);
    EXPECT_EQ(speeds[2].Speed, 353);
    EXPECT_EQ(speeds.back().Text, "40x");
    // With IgnoreSpeed set, detection leaves a single entry.
    on.Reader.SetIgnoreSpeed(true);
    on.Reader.DetectSupportedSpeeds();
    EXPECT_EQ(on.Reader.Speeds().size(), 1u);
  }
  // Each reader is built after the command line is set: '-g' gives GenericFlag 1, and '/GO G'
  // gives 0. The arguments are process-wide, so they are cleared afterwards.
  SetCommandLineArguments({"song.mp3", "-g"});
  EXPECT_EQ(TReaderOn(disc.Cue).Reader.GenericFlag(), 1);
  SetCommandLineArguments({"/GO", "G"});
  EXPECT_EQ(TReaderOn(disc.Cue).Reader.GenericFlag(), 0);
  SetCommandLineArguments({});

  // A library that cannot be loaded makes the constructor throw. A hook that drops messages is
  // installed for the attempt. The path and the hook are set through free functions, so both are
  // reset afterwards.
  cdda_SetMessageHook([](const std::string&) {});
  cdda_SetLibraryPath("/nonexistent/libcdio.so.19");
  EXPECT_EQ(ErrorOf([] { TMMCDReader reader; }), "Unable to load /nonexistent/libcdio.so.19");
  cdda_SetLibraryPath("");
  cdda_SetMessageHook(nullptr);
}

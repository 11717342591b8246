// The player's CD chain end to end: CD reader, ring buffer and wave output on the paced
// capture device.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/MMWaveOut.h"
#include "engine/RingBuffer.h"
#include "platform/msgloop/MessageQueue.h"
#include "sources/CDReader.h"
#include "tests/support/DiscImage.h"

namespace {

// Every sample of the track was heard, in order, and nothing else but silence: a reader that
// falls behind the paced output (the verifying copy on a loaded machine does) lets the ring run
// dry, and the ring then plays silence rather than stop. That is what a listener hears on a slow
// drive; a lost, repeated or changed sample is a fault.
bool HeardWholeWithOnlySilenceAdded(const std::vector<int16_t>& Played, const std::vector<int16_t>& Track) {
  size_t next = 0;
  for (const int16_t sample : Played) {
    if (next < Track.size() && sample == Track[next]) ++next;
    else if (sample != 0) return false;
  }
  return next == Track.size();
}

}  // namespace

TEST(CDPlayback, TrackTwoPlaysAllItsSamplesInOrderInEveryCopyMode) {
  testdisc::TDisc disc;
  for (TMMCDCopyMode mode : {cmNormal, cmBurst, cmSync}) {
    SCOPED_TRACE(mode);
    const std::string wav = (disc.Folder / ("out" + std::to_string(mode) + ".wav")).string();
    testdisc::TScopedEnv device("TARQ_AUDIO_DEVICE", "capture:" + wav);
    testdisc::TScopedEnv images("TARQ_CD_IMAGES", disc.Cue);
    testdisc::TScopedEnv home("TARQ_PLAYER_HOME", "/nonexistent-tarq-home");
    TMMCDReader reader;
    reader.SetDeviceID(static_cast<int32_t>(reader.Devices().size()) - 1);
    ASSERT_TRUE(reader.ReadTOC());
    reader.SetBlockCount(64);
    reader.SetCopyMode(mode);
    TMMRingBuffer ring;
    ring.SetBufferSize(8192);
    ring.SetNumBuffers(64);
    ring.SetQueueMode(qmRead);
    ring.SetInput(&reader);
    TMMWaveOut out;
    out.SetInput(&ring);
    out.SetCallBackMode(cmThread);
    out.SetBufferSize(4096);
    out.SetNumBuffers(64);
    reader.SetCopyParams(reader.Track(1).Start, reader.Track(1).Length);
    out.Start();
    ASSERT_TRUE(PumpUntil([&] { return !out.InState(wosPlay); }, 20000));
    PumpMessages();
    out.Close();
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    std::vector<int16_t> played((bytes.size() - 44) / 2);
    std::memcpy(played.data(), bytes.data() + 44, played.size() * 2);
    EXPECT_TRUE(HeardWholeWithOnlySilenceAdded(played, disc.Track2))
        << played.size() << " samples played, " << disc.Track2.size() << " on the disc";
  }
}


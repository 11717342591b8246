/*
 * Checks how DSP components link into chains. Each link is held on both sides, and cycles, self
 * links and links into sources without an input are refused. Wave formats are copied down a chain
 * and dropped again on unlinking. Open and stop notifications spread from a sound component
 * through its chain. Recorder wrappers write every notification into the shared gLog, which the
 * fixture clears before each test, so tests compare the exact order in which components were
 * reached. Further tests cover pulling data with BufferLoad, pushing it with BufferReady, event
 * raising on the interface and unlinking when a component is destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/DSPInterface.h"
#include "engine/GlobalMem.h"
#include "engine/SoundComponent.h"

namespace {

// Starts from a zero-filled header so pcmBuildWaveHeader fills every field the tests read, for
// example 16-bit stereo at 44100 Hz.
TWaveFormatEx Pcm(uint16_t Bits, uint16_t Channels, int32_t Rate) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, Bits, Channels, Rate);
  return format;
}

// Records the notifications it receives (on entry, before spreading), across all recorders.
std::vector<std::string> gLog;

// The tag is logged on entry, before the base call spreads the notification, so gLog shows the
// order in which components are reached, not the order in which they finish.
template <typename Base>
class Recorder : public Base {
 public:
  explicit Recorder(std::string Tag) : FTag(std::move(Tag)) {}
  void Opened() override { gLog.push_back(FTag + ".open"); Base::Opened(); }
  void Closed() override { gLog.push_back(FTag + ".close"); Base::Closed(); }
  void Started() override { gLog.push_back(FTag + ".start"); Base::Started(); }
  void Stopped() override { gLog.push_back(FTag + ".stop"); Base::Stopped(); }
  void Paused() override { gLog.push_back(FTag + ".pause"); Base::Paused(); }
  void Reseting() override { gLog.push_back(FTag + ".reset"); Base::Reseting(); }
  std::string FTag;
};
using Node = Recorder<TMMDSPComponent>;
using Sound = Recorder<TMMCustomSoundComponent>;

// A source that delivers a fixed number of bytes per pull.
class ByteSource : public TMMDSPComponent {
 public:
  // Returning false makes links into this component's input side refused unless
  // SetInputLinkAllowed(true) is called first.
  bool HasInputProperty() const override { return false; }
  // Fills min(Bytes, buffer length) bytes with 0x11. With Bytes at 0 it records 0 bytes and clears
  // MoreBuffers; with Bytes at 100 and a 512-byte buffer it records 100 and sets MoreBuffers.
  void BufferLoad(PWaveHdr Header, bool& MoreBuffers) override {
    const uint32_t n = std::min(Bytes, Header->dwBufferLength);
    std::memset(Header->lpData, 0x11, n);
    Header->dwBytesRecorded = n;
    MoreBuffers = n > 0;
  }
  uint32_t Bytes = 0;
};

class ChainTest : public ::testing::Test {
 protected:
  // gLog is global and shared by all recorders, so it is emptied here to keep entries from one
  // test out of the next.
  void SetUp() override { gLog.clear(); }
};

// SetOutput also sets the partner's input, and names the ports from each side: the input port is
// "Output" and the output port is "Input".
TEST_F(ChainTest, LinksAreKeptOnBothSides) {
  TMMDSPComponent x, y, z;
  x.SetOutput(&y);
  EXPECT_EQ(y.Input(), &x);
  EXPECT_EQ(y.InputPort(), "Output");
  EXPECT_EQ(x.OutputPort(), "Input");
  z.SetOutput(&y);  // re-pointing Y's input lets X go
  EXPECT_EQ(y.Input(), &z);
  // The displaced partner loses both its output pointer and its port name.
  EXPECT_EQ(x.Output(), nullptr);
  EXPECT_EQ(x.OutputPort(), "");
  EXPECT_EQ(z.Output(), &y);

  x.SetInput(&z);  // z leaves y for x
  EXPECT_EQ(z.Output(), &x);
  EXPECT_EQ(y.Input(), nullptr);
}

TEST_F(ChainTest, CyclesAndSelfLinksAreRefused) {
  TMMDSPComponent a, b, c;
  a.SetOutput(&b);
  b.SetOutput(&c);
  a.SetInput(&c);  // c lies downstream of a
  EXPECT_EQ(a.Input(), nullptr);
  EXPECT_EQ(c.Output(), nullptr);
  // A link from c to a would close the ring a -> b -> c -> a, so it is refused.
  c.SetOutput(&a);
  EXPECT_EQ(c.Output(), nullptr);
  // Self links are refused on both sides, and a refused SetOutput does not first drop the existing
  // link.
  a.SetInput(&a);
  a.SetOutput(&a);
  EXPECT_EQ(a.Input(), nullptr);
  EXPECT_EQ(a.Output(), &b);  // the refused link left the old one alone
}

TEST_F(ChainTest, SourcesWithoutAnInputCannotBeLinkedOnThatSide) {
  ByteSource source;
  TMMDSPComponent sink;
  sink.SetOutput(&source);
  EXPECT_EQ(sink.Output(), nullptr);
  source.SetInputLinkAllowed(true);  // a component building a private chain allows it
  sink.SetOutput(&source);
  EXPECT_EQ(sink.Output(), &source);
}

// b and c are linked before a has a format, so the format only travels once a links to b.
TEST_F(ChainTest, FormatsTravelDownstreamAndUnlinkingDropsThem) {
  TMMDSPComponent a, b, c;
  b.SetOutput(&c);
  TWaveFormatEx f = Pcm(16, 2, 44100);
  a.SetPWaveFormat(&f);
  ASSERT_NE(a.PWaveFormat(), nullptr);
  EXPECT_NE(a.PWaveFormat(), &f);  // a copy of its own
  a.SetOutput(&b);
  ASSERT_NE(c.PWaveFormat(), nullptr);
  EXPECT_EQ(c.PWaveFormat()->nSamplesPerSec, 44100u);
  EXPECT_NE(c.PWaveFormat(), b.PWaveFormat());  // every holder keeps its own copy

  // Clearing b's input also clears a's output. Both downstream copies go, but a keeps the format
  // that was set on it directly.
  b.SetInput(nullptr);
  EXPECT_EQ(a.Output(), nullptr);
  EXPECT_EQ(b.PWaveFormat(), nullptr);
  EXPECT_EQ(c.PWaveFormat(), nullptr);
  ASSERT_NE(a.PWaveFormat(), nullptr);
}

// Between BeginLoading and Loaded a new format stays on a and is not spread; Loaded passes it on.
TEST_F(ChainTest, AFormatStreamedInWhileLoadingIsPassedOnByLoaded) {
  TMMDSPComponent a, b;
  a.SetOutput(&b);
  a.BeginLoading();
  TWaveFormatEx f = Pcm(8, 1, 11025);
  a.SetPWaveFormat(&f);
  EXPECT_EQ(b.PWaveFormat(), nullptr);
  a.Loaded();
  ASSERT_NE(b.PWaveFormat(), nullptr);
  EXPECT_EQ(b.PWaveFormat()->nSamplesPerSec, 11025u);
}

// RealBufferSize rounds the size down to a whole number of blocks, but never below one block. 4096
// with 6-byte blocks gives 682*6 = 4092; 2 with 4-byte blocks gives 4. With no format set (block
// 0) the size is unchanged. While open, BufferSize reports the real size, and Closed restores the
// requested size.
TEST_F(ChainTest, RealBufferSizeRoundsToWholeBlocks) {
  struct Case { int32_t size; uint16_t block; int32_t real; };
  const Case cases[] = {{4096, 4, 4096}, {4096, 1, 4096}, {4096, 6, 4092}, {2, 4, 4}, {4096, 0, 4096}};
  for (const Case& c : cases) {
    TMMDSPComponent x;
    if (c.block > 0) {
      TWaveFormatEx f = Pcm(16, 2, 44100);
      f.nBlockAlign = c.block;
      x.SetPWaveFormat(&f);
    }
    x.SetBufferSize(c.size);
    x.Opened();
    EXPECT_EQ(x.RealBufferSize(), c.real) << c.size << "/" << c.block;
    EXPECT_EQ(x.BufferSize(), c.real);
    x.Closed();
    EXPECT_EQ(x.BufferSize(), c.size);
  }
}

// Started has no effect until the component has been opened.
TEST_F(ChainTest, StartedOnlyWhileOpenAndImplicitStops) {
  TMMDSPComponent x;
  x.Started();
  EXPECT_FALSE(x.IsStarted());
  x.Opened();
  x.Started();
  EXPECT_TRUE(x.IsStarted());
  x.SetBufferSize(1024);  // changing the size while started stops first
  EXPECT_FALSE(x.IsStarted());
  x.Started();
  TWaveFormatEx f = Pcm(16, 1, 8000);
  x.SetPWaveFormat(&f);  // so does a new format
  EXPECT_FALSE(x.IsStarted());
}

// Opening the sound component logs itself first, then walks from the chain head (src) down through
// every other member, including the display after it. Every member gets the driver's 4096 bytes,
// and nothing upstream is a sound component.
TEST_F(ChainTest, OpeningSpreadsTheDriversBufferSizeDownTheWholeChain) {
  Node source("src"), eq("eq"), display("disp");
  Sound out("out");
  TWaveFormatEx f = Pcm(8, 1, 22050);
  source.SetPWaveFormat(&f);
  source.SetOutput(&eq);
  eq.SetOutput(&out);
  out.SetOutput(&display);
  out.SetBufferSize(4096);
  gLog.clear();
  out.Opened();
  EXPECT_EQ((std::vector<std::string>{"out.open", "src.open", "eq.open", "disp.open"}), gLog);
  EXPECT_EQ(source.RealBufferSize(), 4096);
  EXPECT_EQ(display.RealBufferSize(), 4096);
  EXPECT_FALSE(out.HasSoundInput());
  gLog.clear();
  out.Stopped();
  EXPECT_EQ((std::vector<std::string>{"out.stop", "src.stop", "eq.stop", "disp.stop"}), gLog);
}

TEST_F(ChainTest, ASecondSoundComponentUpstreamBoundsTheSpread) {
  // cd -> ring(sound) -> eq -> out(sound) -> display
  Node cd("cd"), eq("eq"), display("disp");
  Sound ring("ring"), out("out");
  cd.SetOutput(&ring);
  ring.SetOutput(&eq);
  eq.SetOutput(&out);
  out.SetOutput(&display);
  gLog.clear();
  out.Opened();
  EXPECT_TRUE(out.HasSoundInput());
  // Opening out goes only downstream, because the upstream ring is a sound component that owns cd
  // and eq. Those two stay closed.
  EXPECT_EQ((std::vector<std::string>{"out.open", "disp.open"}), gLog);
  EXPECT_FALSE(eq.IsOpen());
  EXPECT_FALSE(cd.IsOpen());

  // The ring opening walks from the chain head and stops at the output, which it opens.
  out.Closed();
  gLog.clear();
  ring.Opened();
  // Opening the ring reaches out and, through out, the display behind it.
  EXPECT_EQ((std::vector<std::string>{"ring.open", "cd.open", "eq.open", "out.open", "disp.open"}), gLog);

  // Closing the ring closes the output first, then its own upstream part up to the output.
  gLog.clear();
  // The output and its downstream part close before the ring's own upstream members cd and eq.
  ring.Closed();
  EXPECT_EQ((std::vector<std::string>{"ring.close", "out.close", "disp.close", "cd.close", "eq.close"}), gLog);
}

// Calling tap.BufferLoad pulls through processor to source, and the tap raises OnBufferLoad on
// every pull but OnBufferFilled only when bytes were produced.
TEST_F(ChainTest, PullThroughAChain) {
  ByteSource source;
  TMMDSPComponent processor;
  TMMDSPInterface tap;
  source.SetOutput(&processor);
  processor.SetOutput(&tap);
  int filled = 0, loads = 0;
  tap.OnBufferLoad = [&](TComponent*, PWaveHdr, bool&) { ++loads; };
  tap.OnBufferFilled = [&](TComponent*, PWaveHdr) { ++filled; };

  // The header and its 512 data bytes come as one block, so FreeWaveHeader releases both.
  PMMWaveHdr header = AllocWaveHeader(512);
  EXPECT_EQ(header->lpData, reinterpret_cast<char*>(header + 1));  // data right behind the header
  bool more = false;
  tap.BufferLoad(header, more);
  EXPECT_FALSE(more);  // a source with nothing leaves MoreBuffers false
  EXPECT_EQ(header->dwBytesRecorded, 0u);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(filled, 0);  // nothing produced, no filled event

  source.Bytes = 100;
  tap.BufferLoad(header, more);
  EXPECT_TRUE(more);
  EXPECT_EQ(header->dwBytesRecorded, 100u);
  // The last of the 100 recorded bytes holds the source's fill value, so the data went through
  // processor unchanged.
  EXPECT_EQ(static_cast<uint8_t>(header->lpData[99]), 0x11);
  EXPECT_EQ(filled, 1);
  FreeWaveHeader(header);
}

// BufferReady runs a's handler before forwarding to b, giving the order a then b.
TEST_F(ChainTest, PushReachesEveryComponentDownstream) {
  TMMDSPInterface a, b;
  a.SetOutput(&b);
  std::vector<std::string> seen;
  a.OnBufferReady = [&](TComponent*, PWaveHdr) { seen.push_back("a"); };
  b.OnBufferReady = [&](TComponent*, PWaveHdr) { seen.push_back("b"); };
  PMMWaveHdr header = AllocWaveHeader(16);
  a.BufferReady(header);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), seen);
  FreeWaveHeader(header);
}

// Repeated Opened and Closed calls, and Started or Stopped outside a valid state, raise nothing,
// leaving exactly one event per real change.
TEST_F(ChainTest, InterfaceRaisesEventsOnlyOnRealChanges) {
  TMMDSPInterface i;
  std::vector<std::string> events;
  i.OnOpen = [&](TComponent*) { events.push_back("open"); };
  i.OnStart = [&](TComponent*) { events.push_back("start"); };
  i.OnStop = [&](TComponent*) { events.push_back("stop"); };
  i.OnClose = [&](TComponent*) { events.push_back("close"); };
  i.Stopped();  // not started: no event
  i.Started();  // not open: no event
  i.Opened();
  i.Opened();
  i.Started();
  i.Stopped();
  i.Closed();
  i.Closed();
  EXPECT_EQ((std::vector<std::string>{"open", "start", "stop", "close"}), events);
}

TEST_F(ChainTest, DestroyingAComponentUnlinksItsPartners) {
  TMMDSPComponent a, c;
  TWaveFormatEx f = Pcm(16, 2, 44100);
  a.SetPWaveFormat(&f);
  // DSPList counts live components, so it grows by one while b exists.
  const size_t before = DSPList().size();
  {
    TMMDSPComponent b;
    a.SetOutput(&b);
    b.SetOutput(&c);
    EXPECT_NE(c.PWaveFormat(), nullptr);
    EXPECT_EQ(DSPList().size(), before + 1);
  }
  // b's destruction unlinked both neighbours and removed the format copy it had passed to c.
  EXPECT_EQ(a.Output(), nullptr);
  EXPECT_EQ(c.Input(), nullptr);
  EXPECT_EQ(c.PWaveFormat(), nullptr);
  EXPECT_EQ(DSPList().size(), before);
}

TEST_F(ChainTest, PortNamesAreCutTo20Characters) {
  TMMDSPComponent a, b;
  // A 30-character name is kept as its first 20 characters.
  a.SetInputPort(&b, std::string(30, 'x'));
  EXPECT_EQ(a.InputPort().size(), 20u);
  // Clears the input link to b that was set above.
  a.SetInputPort(nullptr, "");
}

}  // namespace

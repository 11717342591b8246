// Reading a track of a disc image, in multiples of real time: the CD access library alone
// (frame reads of 64 frames) beside the CD reader in each copy mode, and the reader behind
// the ring buffer as the player chains them (wall-clock figures: the ring sleeps while it waits).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/RingBuffer.h"
#include "platform/msgloop/MessageQueue.h"
#include "sources/CDReader.h"
#include "tests/support/DiscImage.h"

namespace {

// Each library read or reader block covers 64 frames, and each pull from the reader or the ring
// asks for a 4096-byte buffer.
constexpr int32_t kBlock = 64;
constexpr uint32_t kPull = 4096;

// The disc is built before the lambda runs, so the cue path exists before TARQ_CD_IMAGES names it.
// Every benchmark calls this before opening the library or a reader, so both variables are set
// before any device is looked up.
testdisc::TDisc& Disc() {
  static testdisc::TDisc disc;
  static const bool configured = [] {
    setenv("TARQ_CD_IMAGES", disc.Cue.c_str(), 1);
    setenv("TARQ_PLAYER_HOME", "/nonexistent-tarq-home", 1);
    return true;
  }();
  (void)configured;
  return disc;
}

// CD audio runs at 75 frames a second, so a track of 4500 frames gives 60 s. Entry 1 of
// kTrackFrames is used as the track's length and entry 0 as its first frame.
double TrackSeconds() { return testdisc::kTrackFrames[1] / 75.0; }

// kIsRate divides by elapsed time, so the counter is seconds of audio per second of wall time,
// which is a multiple of real time.
void ReportRealTime(benchmark::State& State) {
  State.counters["x_realtime"] =
      benchmark::Counter(TrackSeconds() * static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_LibraryAlone(benchmark::State& State) {
  Disc();
  uint32_t code = CDDA_INIT_CODE;
  uint8_t flag = 0;
  uint32_t handle = cdda_Init(code, flag);
  // The last device in the list is picked, as MakeReader does.
  cdda_SetDeviceID(handle, cdda_GetNumDevices(handle) - 1);
  cdda_OpenDevice(handle, 1);
  std::vector<char> block(kBlock * CDDA_FRAME_BYTES);
  const int32_t first = testdisc::kTrackFrames[0];
  const int32_t end = first + testdisc::kTrackFrames[1];
  for (auto _ : State) {
    // The final read is shortened to what is left; a track of 1000 frames takes 15 reads of 64
    // frames and one of 40.
    for (int32_t frame = first; frame < end; frame += kBlock)
      benchmark::DoNotOptimize(cdda_ReadAudio(handle, block.data(), frame, std::min(kBlock, end - frame)));
  }
  cdda_Done(handle);
  ReportRealTime(State);
}

std::unique_ptr<TMMCDReader> MakeReader(TMMCDCopyMode Mode) {
  Disc();
  auto reader = std::make_unique<TMMCDReader>();
  reader->SetDeviceID(static_cast<int32_t>(reader->Devices().size()) - 1);
  // The TOC is read before Track(1) is used for the copy range.
  reader->ReadTOC();
  reader->SetBlockCount(kBlock);
  reader->SetCopyMode(Mode);
  reader->SetCopyParams(reader->Track(1).Start, reader->Track(1).Length);
  return reader;
}

// Before every BufferLoad, dwBytesRecorded and more are cleared. The loop ends on the first call
// that leaves more false, and the bytes of that last call still count. BeforePull runs before each
// pull.
size_t PullToEnd(TMMDSPComponent& From, PMMWaveHdr Header, const std::function<void()>& BeforePull) {
  size_t total = 0;
  for (bool more = true; more;) {
    BeforePull();
    Header->dwBytesRecorded = 0;
    more = false;
    From.BufferLoad(Header, more);
    total += Header->dwBytesRecorded;
  }
  return total;
}

void BM_Reader(benchmark::State& State) {
  // range(0) carries the copy mode given by Arg at registration.
  auto reader = MakeReader(static_cast<TMMCDCopyMode>(State.range(0)));
  PMMWaveHdr header = AllocWaveHeader(kPull);
  // Opened and Closed wrap all iterations, and each iteration brackets one full pull with Started
  // and Stopped.
  reader->Opened();
  for (auto _ : State) {
    reader->Started();
    benchmark::DoNotOptimize(PullToEnd(*reader, header, [] {}));
    reader->Stopped();
  }
  reader->Closed();
  FreeWaveHeader(header);
  ReportRealTime(State);
}

void BM_ReaderThroughRing(benchmark::State& State) {
  auto reader = MakeReader(cmBurst);
  TMMRingBuffer ring;
  // 64 buffers of 8192 bytes make a 512 KiB ring.
  ring.SetBufferSize(8192);
  ring.SetNumBuffers(64);
  ring.SetQueueMode(qmRead);
  ring.SetInput(reader.get());
  PMMWaveHdr header = AllocWaveHeader(kPull);
  reader->Opened();
  ring.Opened();
  for (auto _ : State) {
    reader->Started();
    ring.Started();
    // Paced by the ring, as a playing device is: pull only what has arrived.
    benchmark::DoNotOptimize(PullToEnd(ring, header, [&] {
      // Once the ring is primed, each pull waits, running the message loop, until the ring is not
      // empty or the 5000 limit runs out.
      if (ring.Primed()) PumpUntil([&] { return !ring.Empty(); }, 5000);
    }));
    ring.Stopped();
    reader->Stopped();
    // Reseting comes after both components have stopped and before the next iteration starts them
    // again.
    ring.Reseting();
  }
  ring.Closed();
  reader->Closed();
  FreeWaveHeader(header);
  ReportRealTime(State);
}

}  // namespace

BENCHMARK(BM_LibraryAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Each Arg is a copy mode, so every mode gets its own run.
BENCHMARK(BM_Reader)->Arg(cmNormal)->Arg(cmBurst)->Arg(cmSync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReaderThroughRing)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();

// The wave output path: CPU time spent per second of audio played (capture device without
// pacing) beside writing the same bytes to a file directly, and thread wake-ups per second
// while playing in real time on the null device beside an idle process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/MMWaveOut.h"
#include "engine/WaveFormat.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"

namespace {

constexpr int kRate = 44100;
// Two channels of 16 bits in each frame.
constexpr int kFrameBytes = 4;
// The player's buffer size and buffer count, so the output runs as it does in the player.
constexpr int kPlayerBufferSize = 4096;
constexpr int kPlayerBuffers = 32;

// One second of a stereo sine, handed out again and again up to a length.
const std::vector<char>& OneSecond() {
  // Built once, on first use. 441 Hz at 44100 Hz is exactly 100 samples per cycle, so the second
  // repeats without a seam.
  static const std::vector<char> bytes = [] {
    std::vector<char> b(kRate * kFrameBytes);
    auto* s = reinterpret_cast<int16_t*>(b.data());
    for (int f = 0; f < kRate; ++f) s[2 * f] = s[2 * f + 1] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 441 * f / kRate));
    return b;
  }();
  return bytes;
}

// A source without an input: it hands out FTotal bytes, cycling through the one-second table, and
// then reports that no buffers remain.
class TLoopSource : public TMMDSPComponent {
 public:
  explicit TLoopSource(int64_t Bytes) : FTotal(Bytes) {
    TWaveFormatEx format{};
    pcmBuildWaveHeader(&format, 16, 2, kRate);
    SetPWaveFormat(&format);
  }
  bool HasInputProperty() const override { return false; }
  void Started() override {
    TMMDSPComponent::Started();
    // Each start begins again at the table's first byte, with nothing sent yet.
    FDone = 0;
  }
  void BufferLoad(PWaveHdr Header, bool& MoreBuffers) override {
    const std::vector<char>& second = OneSecond();
    uint32_t filled = 0;
    // Each piece is bounded by the room left in the buffer, the rest of the table and the bytes
    // still owed. For example, after 43 buffers FDone is 176128, so the next buffer takes 272
    // bytes from the table's end and 3824 from its start.
    while (filled < Header->dwBufferLength && FDone < FTotal) {
      const size_t at = static_cast<size_t>(FDone % static_cast<int64_t>(second.size()));
      const size_t n = std::min<size_t>({Header->dwBufferLength - filled, second.size() - at, static_cast<size_t>(FTotal - FDone)});
      std::memcpy(Header->lpData + filled, second.data() + at, n);
      filled += static_cast<uint32_t>(n);
      FDone += static_cast<int64_t>(n);
    }
    Header->dwBytesRecorded = filled;
    // The last buffer can be short: 30 s is 5292000 bytes, which makes 1291 full buffers and a
    // final one of 4064 bytes.
    MoreBuffers = FDone < FTotal;
  }

 private:
  int64_t FTotal;
  int64_t FDone = 0;
};

// CPU time of all threads of the process, in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Voluntary plus involuntary context switches of the process, counted as wake-ups.
long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// The process id in the name keeps concurrent runs from sharing a file.
std::string TempWave() { return "/tmp/tarq-bench-" + std::to_string(getpid()) + ".wav"; }

void Play(const std::string& Device, int Seconds, bool PumpWhilePlaying) {
  // The device is chosen through the environment before the output is made and started.
  setenv("TARQ_AUDIO_DEVICE", Device.c_str(), 1);
  TLoopSource source(static_cast<int64_t>(Seconds) * kRate * kFrameBytes);
  // Declared after source, so it is destroyed first and never outlives the component it reads
  // from.
  TMMWaveOut out;
  out.SetInput(&source);
  out.SetCallBackMode(cmThread);
  out.SetBufferSize(kPlayerBufferSize);
  out.SetNumBuffers(kPlayerBuffers);
  out.Start();
  if (PumpWhilePlaying) {
    // Handles messages until the output leaves the playing state; the limit allows ten seconds
    // more than the audio lasts.
    PumpUntil([&] { return !out.InState(wosPlay); }, Seconds * 1000 + 10000);
  } else {
    SleepMs(static_cast<uint32_t>(Seconds * 1000));  // main thread idle: only the audio threads wake
  }
  out.Close();
}

void BM_OutputPathCaptureFast(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    // Capture onto the temporary file with the ",fast" option, the unpaced case named in the
    // file's heading.
    Play("capture:" + TempWave() + ",fast", seconds, true);
    cpu += ProcessCpuMs() - before;
  }
  std::remove(TempWave().c_str());
  // Per second of audio: 3 iterations of 30 s divide the total by 90.
  state.counters["cpu_ms_per_audio_s"] = cpu / (state.iterations() * seconds);
}

// Reference: the same bytes copied from the same table and written to a file in buffer-sized pieces.
void BM_ReferenceFileWrite(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  const std::vector<char>& second = OneSecond();
  std::vector<char> buffer(kPlayerBufferSize);
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    FILE* file = std::fopen(TempWave().c_str(), "wb");
    const size_t total = static_cast<size_t>(seconds) * second.size();
    for (size_t done = 0; done < total; done += buffer.size()) {
      const size_t at = done % second.size();
      // Near the table's end the copy stops short, but each pass still writes a whole buffer.
      std::memcpy(buffer.data(), second.data() + at, std::min(buffer.size(), second.size() - at));
      std::fwrite(buffer.data(), 1, buffer.size(), file);
    }
    std::fclose(file);
    cpu += ProcessCpuMs() - before;
  }
  std::remove(TempWave().c_str());
  state.counters["cpu_ms_per_audio_s"] = cpu / (state.iterations() * seconds);
}

void BM_WakeupsPlayingRealTime(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  double switches = 0, cpu = 0;
  for (auto _ : state) {
    const long before = ContextSwitches();
    const double cpuBefore = ProcessCpuMs();
    // Null device with the main thread asleep, so the switches come from the audio threads.
    Play("null", seconds, false);
    switches += ContextSwitches() - before;
    cpu += ProcessCpuMs() - cpuBefore;
  }
  state.counters["wakeups_per_s"] = switches / (state.iterations() * seconds);
  state.counters["cpu_ms_per_audio_s"] = cpu / (state.iterations() * seconds);
}

// Reference: the same process sleeping for as long.
void BM_WakeupsIdle(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  double switches = 0;
  for (auto _ : state) {
    const long before = ContextSwitches();
    // The same sleep as the playing run with no output, as the baseline.
    SleepMs(static_cast<uint32_t>(seconds * 1000));
    switches += ContextSwitches() - before;
  }
  state.counters["wakeups_per_s"] = switches / (state.iterations() * seconds);
}

}  // namespace

// Thirty seconds of audio over three fixed iterations.
BENCHMARK(BM_OutputPathCaptureFast)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFileWrite)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);
// Three seconds in a single iteration.
BENCHMARK(BM_WakeupsPlayingRealTime)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeupsIdle)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

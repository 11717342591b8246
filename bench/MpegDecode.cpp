// Decode speed of the MPEG source in the chain (TMMMPEGFile pulled buffer by buffer) beside
// libmpg123 decoding the same file on its own, as times real time, measured in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/WaveHeader.h"
#include "platform/mpegdec/PlainDecode.h"
#include "sources/MMMPEGFile.h"

namespace {

// Length of the generated MP3; also the basis for the real-time rates.
constexpr double kSeconds = 60.0;

// A function-local static holds the path, which MakeFixture sets before any benchmark runs.
std::string& FixturePath() {
  static std::string path;
  return path;
}

// The best rate each side reached over all repetitions (noise on a shared machine only slows).
double gChainRealTime = 0;
double gPlainRealTime = 0;

// An MP3 left by an earlier run is reused; only its existence is checked.
bool MakeFixture() {
  const std::string dir = (std::filesystem::temp_directory_path() / "tarq-bench-mpeg").string();
  std::filesystem::create_directories(dir);
  FixturePath() = dir + "/music.mp3";
  if (std::filesystem::exists(FixturePath())) return true;
  const std::string wav = dir + "/music.wav";
  const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSeconds) +
                              " pinknoise sine 220-880 vol 0.4 2>/dev/null && lame --quiet -b 192 '" + wav + "' '" +
                              FixturePath() + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok;
}

// Each iteration is timed with steady_clock. The rate is audio seconds over wall seconds, for
// example 60 s decoded in 0.5 s gives 120x. Best keeps the highest rate of all runs, while the
// counter shows the rate of the last iteration.
template <typename Decode>
void Measure(benchmark::State& State, double& Best, Decode decode) {
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    const double audioSeconds = decode();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Best = std::max(Best, audioSeconds / wall);
    State.counters["x_realtime"] = audioSeconds / wall;
  }
}

// The file goes through SetFileName, Opened, Started, repeated BufferLoad calls and Closed, in
// that order.
void BM_TMMMPEGFileChain(benchmark::State& State) {
  Measure(State, gChainRealTime, [] {
    TMMMPEGFile file;
    file.SetFileName(FixturePath());
    file.Opened();
    file.Started();
    PMMWaveHdr header = AllocWaveHeader(16384);
    int64_t bytes = 0;
    for (bool more = true; more;) {
      // Cleared before each load, so the loop ends unless BufferLoad reports more data.
      more = false;
      // Reset so that each count holds only what this load added.
      header->dwBytesRecorded = 0;
      file.BufferLoad(header, more);
      bytes += header->dwBytesRecorded;
    }
    FreeWaveHeader(header);
    file.Closed();
    // Bytes over average bytes per second gives the decoded seconds; the format is read after
    // Closed.
    return static_cast<double>(bytes) / file.PWaveFormat()->nAvgBytesPerSec;
  });
}

void BM_Mpg123Alone(benchmark::State& State) {
  Measure(State, gPlainRealTime, [] {
    // 44100 times 4 is the bytes per second of 16-bit stereo at 44.1 kHz, so the returned count is
    // taken as bytes in that format.
    return static_cast<double>(Mpg123PlainDecode(FixturePath(), nullptr)) / (44100.0 * 4);
  });
}

// Alternating, so both sides see the same machine load.
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
// Alternates with the plain decoder: 9 runs per registration, 18 per side.
BENCHMARK(BM_TMMMPEGFileChain)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TMMMPEGFileChain)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (!MakeFixture()) {
    std::fprintf(stderr, "bench_MpegDecode: sox and lame are needed to make the test file\n");
    return 1;
  }
  // The decoder library is loaded before any benchmark runs; a failure exits with status 1 and no
  // message.
  if (!mpegLoadDecoder()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nDecoding %.0f s of 44.1 kHz stereo MP3 (192 kbit/s), best of all runs:\n", kSeconds);
  std::printf("  libmpg123 alone   %8.1f x real time\n", gPlainRealTime);
  std::printf("  TMMMPEGFile chain %8.1f x real time\n", gChainRealTime);
  // Chain rate over plain rate, for example 114x over 120x gives 0.950, just at the goal; 0 when
  // the plain side never reached a rate.
  std::printf("  ratio             %8.3f (goal >= 0.95)\n", gPlainRealTime > 0 ? gChainRealTime / gPlainRealTime : 0.0);
  return 0;
}

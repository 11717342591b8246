// Conversion throughput, in multiples of real time, of every codec the compression manager
// decodes and of 44.1 kHz to 48 kHz resampling, each beside sox doing the same job on the
// same file in the same run (sox's figure includes starting its process).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/WaveFormat.h"
#include "sources/ACMConvert.h"
#include "tests/support/WavTestFile.h"

namespace {

// Long enough that starting the sox process is a small part of its figure.
constexpr double kSeconds = 60.0;
constexpr int32_t kChunk = 8192;

struct TJob {
  std::string Name;
  std::string SoxMake;   // encoding options for the fixture
  int Channels;
  int Rate;
  int OutRate;           // the rate to convert to
  TMMConvertQuality Quality;
  std::string SoxConvert;  // sox's options for the same conversion
};

wavtest::TTempDir& Dir() {
  static wavtest::TTempDir dir;
  return dir;
}

std::string Fixture(const TJob& Job) {
  const std::string path = Dir().File(Job.Name + ".wav");
  wavtest::Run("sox -D -n -r " + std::to_string(Job.Rate) + " -c " + std::to_string(Job.Channels) + " " +
               Job.SoxMake + " " + path + " synth " + std::to_string(kSeconds) +
               " sine 100:8000 synth pinknoise amod 3 vol 0.7");
  return path;
}

// Everything through the converter's own routines: chunks, kept-back bytes, final flush.
size_t ConvertFile(const wavtest::TTestWav& Wav, const TWaveFormatEx* Dest, TMMConvertQuality Quality) {
  const auto* source = reinterpret_cast<const TWaveFormatEx*>(Wav.Format.data());
  PACMConvert convert = acmBeginConvert(source, Dest, nullptr, Quality, kChunk);
  if (convert == nullptr) return 0;
  size_t produced = 0;
  for (size_t at = 0; at < Wav.Data.size();) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(convert->SrcSize, Wav.Data.size() - at));
    std::memcpy(convert->SrcBuffer, Wav.Data.data() + at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    produced += static_cast<size_t>(std::max(acmDoConvert(convert, n), 0));
  }
  for (int32_t made; (made = acmEndConvert(convert, 0)) > 0;) produced += static_cast<size_t>(made);
  acmDoneConvert(convert);
  return produced;
}

void Ours(benchmark::State& State, TJob Job) {
  wavtest::TTestWav wav;
  if (!wavtest::ReadWav(Fixture(Job), wav)) {
    State.SkipWithError("no fixture (is sox installed?)");
    return;
  }
  TWaveFormatEx dest;
  pcmBuildWaveHeader(&dest, 16, static_cast<uint16_t>(Job.Channels), Job.OutRate);
  size_t bytes = 0;
  for (auto _ : State) benchmark::DoNotOptimize(bytes = ConvertFile(wav, &dest, Job.Quality));
  if (bytes == 0) State.SkipWithError("conversion failed");
  State.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void Sox(benchmark::State& State, TJob Job) {
  const std::string path = Fixture(Job);
  const std::string command = "sox -D " + path + " -t raw -e signed -b 16 /dev/null " + Job.SoxConvert;
  for (auto _ : State) {
    if (!wavtest::Run(command)) {
      State.SkipWithError("sox failed");
      return;
    }
  }
  State.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

const std::vector<TJob>& Jobs() {
  static const std::vector<TJob> jobs = {
      {"alaw", "-e a-law", 2, 44100, 44100, cqHigh, ""},
      {"mulaw", "-e u-law", 2, 44100, 44100, cqHigh, ""},
      {"ima_adpcm", "-e ima-adpcm", 2, 44100, 44100, cqHigh, ""},
      {"ms_adpcm", "-e ms-adpcm", 2, 44100, 44100, cqHigh, ""},
      {"gsm", "-e gsm-full-rate", 1, 8000, 8000, cqHigh, ""},
      {"float32", "-e floating-point -b 32", 2, 44100, 44100, cqHigh, ""},
      {"pcm24", "-e signed -b 24", 2, 44100, 44100, cqHigh, ""},
      {"pcm8", "-e unsigned -b 8", 2, 44100, 44100, cqHigh, ""},
      {"resample_44100_48000_high", "-e signed -b 16", 2, 44100, 48000, cqHigh, "rate -h 48000"},
      {"resample_44100_48000_low", "-e signed -b 16", 2, 44100, 48000, cqLow, "rate -l 48000"},
  };
  return jobs;
}

const int kRegistered = [] {
  for (const TJob& job : Jobs()) {
    benchmark::RegisterBenchmark(("ours/" + job.Name).c_str(), Ours, job)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("sox/" + job.Name).c_str(), Sox, job)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

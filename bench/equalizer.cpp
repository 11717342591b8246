// Equalizer throughput on 44.1 kHz 16-bit stereo in 4096-byte buffers, in multiples of real
// time, beside a direct-form FIR with the same number of taps (N/2 + 1) in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Equalizer.h"
#include "engine/WaveHeader.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBufferBytes = 4096;
// A 16-bit stereo frame is 4 bytes, so a buffer holds 1024 frames, about 23.2 ms at 44.1 kHz.
constexpr int kFrames = kBufferBytes / 4;

// The left channel mixes 440 Hz at amplitude 8000 with 5000 Hz at 3000, for a peak of at most
// 11000 within int16. The right channel is 660 Hz. One buffer is built and reused in every
// iteration.
std::vector<int16_t> Music() {
  std::vector<int16_t> s(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 5000 * t));
    s[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 660 * t));
  }
  return s;
}

// kIsIterationInvariantRate multiplies the 23.2 ms of audio by the iteration count and divides by
// the time; at 10 µs per iteration that is about 2322 x real time.
void ReportRealTime(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kFrames) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Equalizer(benchmark::State& state) {
  TMMEqualizer eq;
  eq.SetFFTLen(static_cast<int32_t>(state.range(0)));
  eq.SetWindow(fwGaussian);
  // Each row is low edge, high edge and gain; the gains are not all zero, so the equalizer has
  // real filtering to do.
  const float bands[7][3] = {{0, 64, 3}, {64, 260, 5}, {260, 1000, -2}, {1000, 2000, 0},
                             {2000, 4000, 4}, {4000, 8300, -6}, {8300, 16500, 8}};
  for (const auto& b : bands) eq.Filters().Add(b[0], b[1], b[2]);
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, kRate);
  eq.SetPWaveFormat(&format);
  // Opened and Started run once, before the first BufferReady.
  eq.Opened();
  eq.Started();
  const std::vector<int16_t> music = Music();
  PMMWaveHdr header = AllocWaveHeader(kBufferBytes);
  for (auto _ : state) {
    // The buffer is refilled each iteration so every pass starts from the same input, whatever
    // BufferReady left in it.
    std::memcpy(header->lpData, music.data(), kBufferBytes);
    header->dwBytesRecorded = kBufferBytes;
    eq.BufferReady(header);
    benchmark::ClobberMemory();
  }
  FreeWaveHeader(header);
  ReportRealTime(state);
  state.SetLabel("FFT length " + std::to_string(state.range(0)));
}

// The reference: the same tap count applied sample by sample.
void BM_DirectFIR(benchmark::State& state) {
  // N/2 + 1 gives 65 taps for 128 and 513 for 1024, the counts the equalizer is compared against.
  const int taps = static_cast<int>(state.range(0)) / 2 + 1;
  std::vector<float> kernel(taps);
  // The kernel is a bell centred near j = taps/2 and scaled by 1/taps. Only its tap count matters
  // to the timing.
  for (int j = 0; j < taps; ++j) kernel[j] = std::exp(-5.0f * (2.0f * j - taps) * (2.0f * j - taps) / (taps * taps)) / taps;
  const std::vector<int16_t> music = Music();
  // The vector holds taps interleaved frames of the previous buffer, followed by this buffer's
  // kFrames frames.
  std::vector<float> history(2 * (kFrames + taps), 0.0f);
  std::vector<int16_t> out(2 * kFrames);
  for (auto _ : state) {
    // Keep the last taps frames of the previous buffer in front of this one.
    std::copy(history.end() - 2 * taps, history.end(), history.begin());
    for (int i = 0; i < 2 * kFrames; ++i) history[2 * taps + i] = music[i];
    for (int i = 0; i < kFrames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        float sum = 0;
        // Frame taps + i is the current sample, and j steps back from it; for i = 0 the last tap
        // reaches frame 1, the oldest one kept.
        for (int j = 0; j < taps; ++j) sum += kernel[j] * history[2 * (taps + i - j) + ch];
        out[2 * i + ch] = static_cast<int16_t>(sum);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  ReportRealTime(state);
  state.SetLabel(std::to_string(taps) + " taps");
}

}  // namespace

// The same two arguments as BM_DirectFIR, so each FFT length is paired with a FIR of N/2 + 1 taps.
BENCHMARK(BM_Equalizer)->Arg(128)->Arg(1024);
BENCHMARK(BM_DirectFIR)->Arg(128)->Arg(1024);
BENCHMARK_MAIN();

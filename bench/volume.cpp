// pcmVolume on 16-bit stereo buffers of the player's size (4096 bytes) beside memcpy of the
// same bytes, in bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dsp/PcmVolume.h"

namespace {

constexpr int32_t kBytes = 4096;

std::vector<int16_t> Samples() {
  std::vector<int16_t> s(kBytes / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
  return s;
}

void BM_pcmVolume16S(benchmark::State& state) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  const std::vector<int16_t> source = Samples();
  std::vector<int16_t> data = source;
  const auto gain = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    // Refresh from the source so that repeated scaling does not drift to silence.
    std::memcpy(data.data(), source.data(), kBytes);
    benchmark::DoNotOptimize(pcmVolume(&format, data.data(), kBytes, gain, 12000));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  state.SetLabel("includes one memcpy of the buffer");
}

void BM_memcpy(benchmark::State& state) {
  const std::vector<int16_t> source = Samples();
  std::vector<int16_t> data(source.size());
  for (auto _ : state) {
    std::memcpy(data.data(), source.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(BM_pcmVolume16S)->Arg(8192)->Arg(24576);
BENCHMARK(BM_memcpy);
BENCHMARK_MAIN();

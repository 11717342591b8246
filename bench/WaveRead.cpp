// Reading a wave file's data in chunk-sized pieces through the wave file routines (plain and
// direct buffer access), beside plain stdio reads of the same bytes as the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sources/WaveIO.h"

namespace {

// 16 << 20 is 16 777 216 bytes, exactly 4096 pieces of 4096 bytes, so every read in a pass is a
// full piece.
constexpr int32_t kDataBytes = 16 << 20;
constexpr int32_t kPiece = 4096;

// The file is written once, on the first call, and every later call returns the same path without
// touching the disk.
const std::string& TestFile() {
  static const std::string path = [] {
    const std::string name = (std::filesystem::temp_directory_path() / "tarq-bench-wave.wav").string();
    TWaveFormatEx format{};
    pcmBuildWaveHeader(&format, 16, 2, 44100);
    std::vector<char> data(kDataBytes);
    // Each byte holds the low 8 bits of i * 31; byte 9, for example, holds 279 mod 256 = 23.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    wioWaveSaveFile(name.c_str(), &format, data.data(), kDataBytes);
    return name;
  }();
  return path;
}

void ReadWithWio(benchmark::State& State, bool Direct) {
  PWAVEIOCB block = nullptr;
  // A nonzero result means the file could not be described and the run is skipped; on success the
  // block stays allocated until wioFreeFileInfo after the loop.
  if (wioReadFileInfo(block, TestFile().c_str(), kFormWAVE, wioFile) != 0) {
    State.SkipWithError("cannot describe the test file");
    return;
  }
  std::vector<char> buffer(kPiece);
  for (auto _ : State) {
    // Position is reset before each open so that every pass starts from the same place in the
    // data.
    block->Position = 0;
    wioWaveOpen(block);
    // 32768 matches the setvbuf size in the stdio reference, so both sides are given the same I/O
    // buffer.
    wioSetIOBufferSize(block, 32768);
    int64_t total = 0;
    // The loop stops when a read returns 0 or less; 16 MiB in 4096-byte pieces takes 4096 calls.
    for (int32_t got; (got = Direct ? wioWaveReadDataDirect(block, buffer.data(), kPiece)
                                    : wioWaveReadData(block, buffer.data(), kPiece)) > 0;)
      total += got;
    wioWaveClose(block);
    benchmark::DoNotOptimize(total);
  }
  // The byte rate counts kDataBytes per iteration, not the measured total.
  State.SetBytesProcessed(State.iterations() * int64_t{kDataBytes});
  wioFreeFileInfo(block);
}

void BM_WioReadData(benchmark::State& State) { ReadWithWio(State, false); }
void BM_WioReadDataDirect(benchmark::State& State) { ReadWithWio(State, true); }

// Reference: the same bytes through stdio with the same buffer size.
void BM_StdioReference(benchmark::State& State) {
  std::vector<char> buffer(kPiece);
  for (auto _ : State) {
    FILE* file = std::fopen(TestFile().c_str(), "rb");
    std::setvbuf(file, nullptr, _IOFBF, 32768);
    // The first 46 bytes are skipped as the header.
    std::fseek(file, 46, SEEK_SET);
    int64_t total = 0;
    // The check comes before each read, so after 4096 reads total is exactly kDataBytes and the
    // loop ends without reading past it.
    for (size_t got; total < kDataBytes && (got = std::fread(buffer.data(), 1, kPiece, file)) > 0;) total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  State.SetBytesProcessed(State.iterations() * int64_t{kDataBytes});
}

BENCHMARK(BM_StdioReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WioReadData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WioReadDataDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

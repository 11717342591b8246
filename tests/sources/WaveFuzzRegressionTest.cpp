// Inputs the wave file fuzzer found interesting, run again through the same harness; under the
// sanitizer build any out-of-bounds access or undefined behaviour they once caused shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "tools/fuzz/WaveInfoHarness.h"

namespace {

namespace fs = std::filesystem;

TEST(WaveFuzzRegression, FoundInputsRunCleanly) {
  const fs::path dir = fs::path(TARQ_SOURCE_DIR) / "tests/sources/fuzz";
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(dir)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  const fs::path written = fs::temp_directory_path() / ("tarq-fuzz-regression-" + std::to_string(::getpid()) + ".wav");
  int described = 0;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream stream(input, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    wave_fuzz::Run(data.data(), data.size(), written.string());
    PWAVEIOCB block = nullptr;
    if (wioBuildFileInfoFromMem(block, data.data(), static_cast<int32_t>(data.size())) == 0) {
      ++described;
      EXPECT_LE(static_cast<int64_t>(block->DataOffset) + block->DataBytes, block->FileSize);
      EXPECT_GE(block->TotalSamples, 0);
      wioFreeFileInfo(block);
    }
  }
  std::error_code error;
  fs::remove(written, error);
  EXPECT_GT(described, 0);
}

}  // namespace

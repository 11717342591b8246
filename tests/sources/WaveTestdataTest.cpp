// Real-world wave files that no one here wrote: each is described and read to its end, or
// refused with the code its fault calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sources/Wave.h"
#include "sources/WaveIO.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = TARQ_TESTDATA_DIR;

std::vector<fs::path> WaveFiles() {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(kData, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".wav" || ext == ".WAV" || ext == ".bwf")) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the whole data through the plain and the direct path; both must reach the end.
void ReadThrough(PWAVEIOCB Block, const std::string& Name) {
  std::vector<char> buffer(4099);
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "plain");
    ASSERT_EQ(wioWaveOpen(Block), 0) << Name;
    ASSERT_EQ(wioSetIOBufferSize(Block, 1000), 0);
    int64_t total = 0;
    for (int32_t got; (got = direct ? wioWaveReadDataDirect(Block, buffer.data(), 4099)
                                    : wioWaveReadData(Block, buffer.data(), 4099)) > 0;)
      total += got;
    EXPECT_EQ(total, Block->DataBytes) << Name;
    EXPECT_EQ(Block->BytesLeft, 0);
    ASSERT_EQ(wioWaveClose(Block), 0);
  }
}

TEST(WaveTestdata, EveryWaveIsReadOrRefused) {
  if (!fs::is_directory(kData)) GTEST_SKIP() << "no test data at " << kData;
  const std::map<std::string, int32_t> refused = {
      {"tinytag/empty_file.wav", wioErrFile},
      {"tinytag/invalid_file.wav", wioErrFile},
      {"scipy/test-44100Hz-le-1ch-4bytes-rf64.wav", wioErrFile},  // RF64, not RIFF
      {"taglib/rf64.wav", wioErrFile},
      {"scipy/test-44100Hz-2ch-32bit-float-be.wav", wioErrFile},  // RIFX
      {"scipy/test-44100Hz-be-1ch-4bytes.wav", wioErrFile},
      {"scipy/test-44100Hz-le-1ch-4bytes-early-eof-no-data.wav", wioErrFile},
      {"scipy/test-44100Hz-le-1ch-4bytes-incomplete-chunk.wav", wioErrGeneral},
      {"taglib/segfault.wav", wioErrFile},
      {"taglib/invalid-chunk.wav", wioErrFile},
      {"hound/fuzz/crash-b8447179832529c48f9c6bf17feab6337bbc78ea.wav", wioErrFile},
      {"hound/fuzz/crash-e879de4eb4d206c59e21f0e01def16457af80fdc.wav", wioErrGeneral},
      {"hound/fuzz/oom-48ae4cd061ff8578ad3f23dc87624bd365cf5216.wav", wioErrFile},
      // No data rate: nothing in them can be timed.
      {"tinytag/adpcm_no_byterate.wav", wioErrFile},
      {"tinytag/mp3_audio.wav", wioErrFile},
      {"tinytag/no_audio_data_compressed.wav", wioErrFile},
  };
  const std::map<std::string, int32_t> dataBytes = {
      {"scipy/test-44100Hz-le-1ch-4bytes-early-eof.wav", 944},    // data cut short
      {"tinytag/id3_header_with_a_zero_byte.wav", 44100},         // tag behind the RIFF chunk
      {"music-metadata/wav/issue-1163.bwf", 0},                   // size 0, next chunk right behind
      {"tinytag/no_audio_data_uncompressed.wav", 0},
  };
  int read = 0;
  for (const fs::path& file : WaveFiles()) {
    const std::string name = fs::relative(file, kData).generic_string();
    SCOPED_TRACE(name);
    PWAVEIOCB block = nullptr;
    const int32_t code = wioReadFileInfo(block, file.c_str(), kFormWAVE, wioFile);
    const auto refusal = refused.find(name);
    if (refusal != refused.end()) {
      EXPECT_EQ(code, refusal->second);
    } else {
      EXPECT_EQ(code, 0);
    }
    if (code != 0) {
      EXPECT_TRUE(code == wioErrFile || code == wioErrGeneral) << code;
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ++read;
    const auto size = dataBytes.find(name);
    if (size != dataBytes.end()) {
      EXPECT_EQ(block->DataBytes, size->second);
    }
    EXPECT_LE(static_cast<int64_t>(block->DataOffset) + block->DataBytes, block->FileSize);
    EXPECT_EQ(block->DataBytes % block->Format.nBlockAlign == 0 || block->Format.wFormatTag == WAVE_FORMAT_PCM, true);
    ReadThrough(block, name);
    wioFreeFileInfo(block);

    TMMWave wave;
    wave.SetFileName(file.string());
    wave.OpenFile();
    std::vector<char> buffer(8192);
    int64_t total = 0;
    while (wave.BytesLeft() > 0) {
      const int32_t got = wave.ReadDataBytes(buffer.data(), 8192);
      ASSERT_GT(got, 0);
      total += got;
    }
    // PCM block values recomputed from the bit depth may promise a little more than the file
    // holds; the read then ends with its one zero byte.
    EXPECT_GE(total, std::min(wave.LengthBytes(), wave.PWaveIOCB()->DataBytes));
    EXPECT_LE(total, wave.LengthBytes() + 1);
  }
  EXPECT_GT(read, 40);
}

// The lengths the tinytag project asserts for its PCM and float files.
TEST(WaveTestdata, LengthsAgreeWithAnIndependentReader) {
  std::ifstream expected(kData / "tinytag/EXPECTED_from_tinytag_tests.tsv");
  if (!expected) GTEST_SKIP() << "no test data at " << kData;
  std::string line;
  int compared = 0;
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    std::string file, duration, rate;
    std::getline(fields, file, '\t');
    std::getline(fields, duration, '\t');
    std::getline(fields, rate, '\t');
    if (file.size() < 4 || file.substr(file.size() - 4) != ".wav") continue;
    PWAVEIOCB block = nullptr;
    if (wioReadFileInfo(block, (kData / "tinytag" / file).c_str(), kFormWAVE, wioFile) != 0) continue;
    const uint16_t tag = block->Format.wFormatTag;
    if (tag == WAVE_FORMAT_PCM || tag == 3 || tag == 0xFFFE) {
      SCOPED_TRACE(file);
      EXPECT_EQ(block->Format.nSamplesPerSec, static_cast<uint32_t>(std::stoul(rate)));
      const double seconds = static_cast<double>(block->TotalSamples) / block->Format.nSamplesPerSec;
      // A pad byte behind odd-sized data may count as one more sample.
      EXPECT_NEAR(seconds, std::stod(duration), 2.0 / block->Format.nSamplesPerSec + 1e-6);
      ++compared;
    }
    wioFreeFileInfo(block);
  }
  EXPECT_GT(compared, 15);
}

}  // namespace

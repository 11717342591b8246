#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/Errors.h"
#include "sources/MMMPEGFile.h"
#include "sources/MpegProbes.h"
#include "tests/sources/MpegFixtures.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> MpegFilesUnder(const fs::path& Root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(Root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".mp3" || ext == ".bit" || ext == ".mp2") out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

int64_t DecodedSamples(TMMMPEGFile& File) {
  std::vector<uint8_t> buffer(16384);
  int64_t bytes = 0;
  for (;;) {
    const int32_t n = File.ReadDataBytes(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n <= 0) break;
    bytes += n;
  }
  return bytes / File.PWaveFormat()->nBlockAlign;
}

// The file without its leading ID3v2 tag (as its header sizes it), or empty without one.
std::vector<uint8_t> WithoutLeadingId3v2(const std::vector<uint8_t>& Bytes) {
  if (Bytes.size() < 10 || Bytes[0] != 'I' || Bytes[1] != 'D' || Bytes[2] != '3') return {};
  size_t end = 10 + ((Bytes[6] & 0x7F) << 21 | (Bytes[7] & 0x7F) << 14 | (Bytes[8] & 0x7F) << 7 | (Bytes[9] & 0x7F));
  if ((Bytes[5] & 0x10) != 0) end += 10;
  if (end >= Bytes.size()) return {};
  return std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(end), Bytes.end());
}

TEST(MpegTestDataTest, EveryFileOpensOrIsRefusedWithTheLibrarysText) {
  const fs::path root(TARQ_TESTDATA_DIR);
  if (!fs::is_directory(root)) GTEST_SKIP() << "no test data at " << root;
  TMpegFixtures scratch;
  int opened = 0;
  int refused = 0;
  int stripped = 0;
  for (const std::string& name : MpegFilesUnder(root)) {
    SCOPED_TRACE(name);
    TMMMPEGFile file;
    try {
      file.SetFileName(name);
    } catch (const EMMMpegError& e) {
      ++refused;
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_FALSE(IsMpegFile(name));
      EXPECT_TRUE(file.Empty());
      continue;
    }
    ++opened;
    EXPECT_TRUE(IsMpegFile(name));
    const int32_t frames = file.Frames();
    const int64_t samplesPerFrame = std::llround(file.GetFileInfo().TimePerFrame * file.PlayBackRate() / 1000.0);
    file.OpenFile();
    const int64_t samples = DecodedSamples(file);
    file.CloseFile();
    // After a scan the count is what decoding delivers (a stream that changes its format on
    // the way delivers converted samples, which are not whole frames).
    file.ScanFile(true, 0, nullptr);
    if (samples % samplesPerFrame == 0) {
      EXPECT_EQ(file.Frames(), samples / samplesPerFrame);
    }

    // The same audio without the tag in front has the same frame count.
    const std::vector<uint8_t> audio = WithoutLeadingId3v2(ReadFileBytes(name));
    if (audio.empty()) continue;
    const std::string copy = scratch.Path("untagged.mp3");
    WriteFileBytes(copy, audio);
    TMMMPEGFile untagged;
    try {
      untagged.SetFileName(copy);
    } catch (const EMMMpegError&) {
      continue;  // the tag's size was wrong: what is left is not the same audio
    }
    untagged.OpenFile();
    if (DecodedSamples(untagged) != samples) continue;
    ++stripped;
    EXPECT_EQ(frames, untagged.Frames());
  }
  std::printf("%d files opened, %d refused, %d compared without their ID3v2 tag\n", opened, refused, stripped);
  EXPECT_GT(opened, 0);
}

}  // namespace

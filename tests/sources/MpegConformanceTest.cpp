#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/Errors.h"
#include "platform/mpegdec/PlainDecode.h"
#include "sources/MMMPEGFile.h"
#include "tests/sources/MpegFixtures.h"

namespace {

namespace fs = std::filesystem;

std::vector<int16_t> Samples(const std::vector<uint8_t>& Bytes) {
  std::vector<int16_t> out(Bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
  return out;
}

std::vector<uint8_t> ReadAll(TMMMpeg& Mpeg) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(8192);
  for (;;) {
    const int32_t n = Mpeg.ReadDataBytes(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  return out;
}

// libmpg123 1.31 itself departs from these references (more than one step); our decode equals
// libmpg123's own there, which the test checks for every stream.
const std::set<std::string> kLibraryDeparts = {"l3-sin1k0db.bit", "l3-test46.bit"};

// The ISO/IEC 11172-4 streams and the other vectors that come with a reference decode: our
// decode is exactly libmpg123's own and within one step of the reference, and seeking into it
// gives the same samples as decoding through.
TEST(MpegConformanceTest, DecodesMatchTheReferenceDecodes) {
  const fs::path dir = fs::path(TARQ_TESTDATA_DIR) / "minimp3";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no conformance streams at " << dir;
  std::vector<fs::path> streams;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".bit" && fs::exists(fs::path(entry.path()).replace_extension(".pcm")))
      streams.push_back(entry.path());
  std::sort(streams.begin(), streams.end());
  int worst = 0;
  int compared = 0;
  for (const fs::path& stream : streams) {
    const std::string name = stream.filename().string();
    SCOPED_TRACE(name);
    const bool standard = name.find("nonstandard") == std::string::npos;
    const std::vector<int16_t> reference = Samples(ReadFileBytes(fs::path(stream).replace_extension(".pcm").string()));
    TMMMPEGFile file;
    try {
      file.SetFileName(stream.string());
    } catch (const EMMMpegError& e) {
      std::printf("%-45s refused: %s (reference has %zu samples)\n", name.c_str(), e.what(), reference.size());
      if (standard) ADD_FAILURE() << "refused: " << e.what();
      continue;
    }
    file.OpenFile();
    const std::vector<uint8_t> decoded = ReadAll(file.Mpeg());
    std::vector<uint8_t> plain;
    EXPECT_EQ(Mpg123PlainDecode(stream.string(), &plain), static_cast<int64_t>(decoded.size()));
    EXPECT_TRUE(plain == decoded);
    const std::vector<int16_t> ours = Samples(decoded);
    const size_t common = std::min(ours.size(), reference.size());
    int maxDiff = 0;
    for (size_t i = 0; i < common; ++i) maxDiff = std::max(maxDiff, std::abs(ours[i] - reference[i]));
    std::printf("%-45s %7zu samples, reference %7zu, max difference %d\n", name.c_str(), ours.size(),
                reference.size(), maxDiff);
    if (!standard || common == 0) continue;
    ++compared;
    if (kLibraryDeparts.count(name) == 0) {
      worst = std::max(worst, maxDiff);
      EXPECT_LE(maxDiff, 1);
    }

    // Seeking: Layer I and II, and low-rate MPEG-2 Layer III with its long bit reservoir.
    file.ScanFile(false, 0, nullptr);  // some have varying bit rates and no VBR header
    const int32_t frames = file.Frames();
    const size_t frameBytes = decoded.size() / static_cast<size_t>(std::max(frames, 1));
    if (frames < 8 || decoded.size() % frameBytes != 0) continue;
    for (const int32_t k : {1, 6, frames / 3, frames - 2, 3}) {
      SCOPED_TRACE(k);
      file.SetPosition(k);
      const std::vector<uint8_t> rest = ReadAll(file.Mpeg());
      ASSERT_EQ(rest.size(), decoded.size() - k * frameBytes);
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), decoded.begin() + k * frameBytes));
    }
  }
  std::printf("%d standard streams compared, largest difference %d (not counting %zu where libmpg123 departs)\n",
              compared, worst, kLibraryDeparts.size());
  EXPECT_GT(compared, 0);
}

}  // namespace

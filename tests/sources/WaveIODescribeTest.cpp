// Describing wave files: the chunk walk and the rules that make a file's numbers consistent.
#include <gtest/gtest.h>

#include <cstring>

#include "RiffImage.h"
#include "platform/mmio/MmioResource.h"
#include "sources/WaveIO.h"

namespace {

using Bytes = RiffImage::Bytes;
using R = RiffImage;

// A snapshot of one description. The -1 and 0 defaults remain when describing fails.
struct Described {
  int32_t Code;
  int32_t DataBytes;
  int32_t TotalSamples;
  uint16_t BlockAlign;
  uint32_t AvgBytes;
  int32_t DataOffset;
};

// Describes the image from memory. On failure it checks that no block was left behind. On success
// it checks that the block holds no handle and that its play range covers all samples, and then
// frees the block.
Described Describe(const Bytes& Image) {
  PWAVEIOCB block = nullptr;
  const int32_t code = wioBuildFileInfoFromMem(block, Image.data(), static_cast<int32_t>(Image.size()));
  Described d{code, -1, -1, 0, 0, -1};
  if (code != 0) {
    EXPECT_EQ(block, nullptr) << "a failed read leaves no block";
    return d;
  }
  d = {code, block->DataBytes, block->TotalSamples, block->Format.nBlockAlign, block->Format.nAvgBytesPerSec,
       block->DataOffset};
  EXPECT_EQ(block->Handle, nullptr) << "the description holds no open handle";
  EXPECT_EQ(block->FirstSample, 0);
  EXPECT_EQ(block->LastSample, block->TotalSamples);
  wioFreeFileInfo(block);
  return d;
}

// One row of the table: an image and the code, data bytes and samples it must describe to. On
// failure the counts stay -1.
struct DescribeCase {
  const char* Name;
  Bytes Image;
  int32_t Code;
  int32_t DataBytes;
  int32_t TotalSamples;
};

const Bytes kFmtStereo16 = R::Fmt(1, 2, 8000, 16);
const Bytes kFmtMono16 = R::Fmt(1, 1, 8000, 16);
const Bytes kSamples = R::Ramp(400);  // 100 stereo frames
const Bytes kList = R::Chunk("LIST", R::Cat({Bytes{'I', 'N', 'F', 'O'}, R::Chunk("INAM", Bytes{'x', 0})}));

// Code 0 means described. As the rows show, a missing fmt chunk and a bare RIFF header give 101,
// and every other rejected image gives 106. A partial block is dropped: 402 bytes give 400 bytes,
// which is 100 frames. Truncating 200 bytes leaves 200 bytes, which is 50 frames. The fact chunk's
// count of 0x539 loses to the count derived from the data size.
std::vector<DescribeCase> Cases() {
  return {
      {"canonical", R::Wave({kFmtStereo16, R::Chunk("data", kSamples)}), 0, 400, 100},
      {"data size 0, last chunk", R::Wave({kFmtStereo16, R::Chunk("data", kSamples, 0)}), 0, 400, 100},
      {"data size too large, last chunk", R::Wave({kFmtStereo16, R::Chunk("data", kSamples, 0x7FFFFFF0)}), 0, 400, 100},
      {"empty data, then a chunk", R::Wave({kFmtStereo16, R::Chunk("data", {}), kList}), 0, 0, 0},
      // Samples starting with silence look like a chunk header of size 0; they are still samples.
      {"data size 0, silent start",
       R::Wave({kFmtStereo16, R::Chunk("data", R::Cat({Bytes(16, 0), R::Ramp(384)}), 0)}), 0, 400, 100},
      {"partial block at the end", R::Wave({kFmtStereo16, R::Chunk("data", R::Ramp(402))}), 0, 400, 100},
      {"RIFF size larger than file", R::Wave({kFmtStereo16, R::Chunk("data", kSamples)}, 0xFFFFFFF0), 0, 400, 100},
      {"RIFF size 0 from a streaming writer", R::Wave({kFmtStereo16, R::Chunk("data", kSamples)}, 0), 0, 400, 100},
      {"truncated inside data",
       [] { Bytes b = R::Wave({kFmtStereo16, R::Chunk("data", kSamples)}); b.resize(b.size() - 200); return b; }(),
       0, 200, 50},
      {"chunk after the RIFF end is not sample data",
       [] {
         // The id3 chunk lies behind the end the RIFF header gives, and the header's size is left
         // unchanged.
         Bytes b = R::Wave({kFmtStereo16, R::Chunk("data", kSamples)});
         const Bytes tag = R::Chunk("id3 ", R::Ramp(40));
         b.insert(b.end(), tag.begin(), tag.end());
         return b;
       }(),
       0, 400, 100},
      // An odd-sized chunk is followed by a pad byte, which is no sample (for 8-bit mono a
      // sample of full negative scale).
      {"odd 8-bit data, last chunk", R::Wave({R::Fmt(1, 1, 8000, 8), R::Chunk("data", R::Ramp(401))}), 0, 401, 401},
      {"odd 8-bit data, then a chunk", R::Wave({R::Fmt(1, 1, 8000, 8), R::Chunk("data", R::Ramp(401)), kList}), 0, 401,
       401},
      {"fact count is overruled",
       R::Wave({kFmtStereo16, R::Chunk("fact", Bytes{0x39, 0x05, 0, 0}), R::Chunk("data", kSamples)}), 0, 400, 100},
      {"fmt after data", R::Wave({R::Chunk("data", kSamples), kList, kFmtStereo16}), 0, 400, 100},
      {"no fmt", R::Wave({R::Chunk("data", kSamples)}), 101, -1, -1},
      {"no data", R::Wave({kFmtStereo16, kList}), 106, -1, -1},
      {"only the RIFF header", R::Wave({}), 101, -1, -1},
      {"not WAVE", R::Wave({kFmtStereo16, R::Chunk("data", kSamples)}, -1, "AVI "), 106, -1, -1},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 8, 0, 0, 0, 'W', 'A', 'V', 'E'}, 106, -1, -1},
      {"shorter than a chunk header", Bytes{'R', 'I', 'F', 'F', 4}, 106, -1, -1},
      {"fmt runs past the end", R::Wave({R::Chunk("fmt ", R::Ramp(16), 4000)}), 106, -1, -1},
      {"block align 0", R::Wave({R::Fmt(1, 2, 8000, 16, 0), R::Chunk("data", kSamples)}), 106, -1, -1},
      {"no channels", R::Wave({R::Fmt(1, 0, 8000, 16, 4), R::Chunk("data", kSamples)}), 106, -1, -1},
      {"rate 0", R::Wave({R::Fmt(3, 1, 0, 32, 4, 4), R::Chunk("data", kSamples)}), 106, -1, -1},
      {"non-PCM without data rate", R::Wave({R::Fmt(2, 1, 8000, 4, 256, 0), R::Chunk("data", kSamples)}), 106, -1, -1},
      {"fmt of 2 bytes", R::Wave({R::Chunk("fmt ", Bytes{1, 0}), R::Chunk("data", kSamples)}), 106, -1, -1},
  };
}

// Each row is traced by name, so a failing row shows which image it was.
TEST(WaveIODescribe, ChunkWalkCases) {
  for (const DescribeCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const Described d = Describe(c.Image);
    EXPECT_EQ(d.Code, c.Code);
    EXPECT_EQ(d.DataBytes, c.DataBytes);
    EXPECT_EQ(d.TotalSamples, c.TotalSamples);
  }
}

// The block and the data rate are recomputed from the format: 1 channel * 16 bits gives a block of
// 2, and 8000 * 2 gives 16000 bytes per second. The data size is still rounded down to a multiple
// of the file's block of 4: 402 becomes 400. Samples use the true block: 400 / 2 = 200.
TEST(WaveIODescribe, PcmBlockValuesAreRecomputedButRoundingUsesTheFileValue) {
  // Mono 16-bit (true block 2) claiming a block of 4 and a nonsense data rate; 402 data bytes.
  const Bytes image = R::Wave({R::Fmt(1, 1, 8000, 16, 4, 12345), R::Chunk("data", R::Ramp(402))});
  const Described d = Describe(image);
  ASSERT_EQ(d.Code, 0);
  EXPECT_EQ(d.BlockAlign, 2);
  EXPECT_EQ(d.AvgBytes, 16000u);
  EXPECT_EQ(d.DataBytes, 400) << "rounded down to the file's block of 4";
  EXPECT_EQ(d.TotalSamples, 200);
}

TEST(WaveIODescribe, FormatExtraBytesNeverExceedTheChunk) {
  // A non-PCM format whose cbSize claims 21834 extra bytes but whose chunk holds 2.
  Bytes fmt;
  R::Put16(fmt, 2);
  R::Put16(fmt, 1);
  R::Put32(fmt, 8000);
  R::Put32(fmt, 4096);
  R::Put16(fmt, 256);
  R::Put16(fmt, 4);
  // cbSize claims 21834 extra bytes, but only the two bytes below follow it in the chunk.
  R::Put16(fmt, 21834);
  R::Put16(fmt, 0xABCD);
  PWAVEIOCB block = nullptr;
  const Bytes image = R::Wave({R::Chunk("fmt ", fmt), R::Chunk("data", R::Ramp(512))});
  ASSERT_EQ(wioBuildFileInfoFromMem(block, image.data(), static_cast<int32_t>(image.size())), 0);
  // cbSize is cut to the two extra bytes the chunk holds.
  EXPECT_EQ(block->Format.cbSize, 2);
  // The block must be large enough for its fixed part plus the whole format, extra bytes included.
  EXPECT_LE(static_cast<uint32_t>(kWaveIOCBFixed + wioSizeOfWaveFormat(&block->Format)), block->Size);
  wioFreeFileInfo(block);
}

TEST(WaveIODescribe, FileResourceAndMemoryGiveTheSameDescription) {
  const Bytes image = R::Wave({kFmtMono16, kList, R::Chunk("data", R::Ramp(1000)), R::Chunk("junk", R::Ramp(3))});
  TempDir dir;
  const std::string path = dir.Path("a.wav");
  ASSERT_TRUE(R::WriteFile(path, image));
  // The resource is registered as "CLICK" and then looked up as "click", so the lookup does not
  // depend on case.
  mmioRegisterResource("CLICK", "WAVE", image.data(), static_cast<int32_t>(image.size()));

  PWAVEIOCB fromFile = nullptr, fromResource = nullptr, fromMemory = nullptr;
  ASSERT_EQ(wioReadFileInfo(fromFile, path.c_str(), kFormWAVE, wioFile), 0);
  ASSERT_EQ(wioBuildFileInfoFromResource(fromResource, "click"), 0);
  ASSERT_EQ(wioBuildFileInfoFromMem(fromMemory, image.data(), static_cast<int32_t>(image.size())), 0);
  // The resource and memory descriptions must match the file's description field by field,
  // including the whole format record.
  for (PWAVEIOCB b : {fromResource, fromMemory}) {
    EXPECT_EQ(b->DataBytes, fromFile->DataBytes);
    EXPECT_EQ(b->DataOffset, fromFile->DataOffset);
    EXPECT_EQ(b->FileSize, fromFile->FileSize);
    EXPECT_EQ(std::memcmp(&b->Format, &fromFile->Format, sizeof(TWaveFormatEx)), 0);
  }
  EXPECT_EQ(fromFile->DataBytes, 1000);
  EXPECT_EQ(fromFile->FileSize, static_cast<int32_t>(image.size()));
  EXPECT_EQ(fromFile->Flags, wioFile);
  EXPECT_EQ(fromResource->Flags, wioResource);
  EXPECT_EQ(fromMemory->Flags, wioMemory);
  EXPECT_STREQ(RiffInfoText(fromFile->InfoChunk, RiffFindPIINFO(fromFile->InfoChunk, mmioFOURCC('I', 'N', 'A', 'M'))), "x");
  for (PWAVEIOCB* b : {&fromFile, &fromResource, &fromMemory}) wioFreeFileInfo(*b);
  mmioUnregisterResource("CLICK", "WAVE");

  PWAVEIOCB missing = nullptr;
  // Once unregistered, the resource is no longer found.
  EXPECT_EQ(wioBuildFileInfoFromResource(missing, "CLICK"), wioErrFile);
  EXPECT_EQ(wioReadFileInfo(missing, dir.Path("none.wav").c_str(), kFormWAVE, wioFile), wioErrFile);
  // A directory fails the same way as a missing file.
  EXPECT_EQ(wioReadFileInfo(missing, dir.Root().c_str(), kFormWAVE, wioFile), wioErrFile) << "a directory";
  // An empty memory image is refused with wioErrFile.
  EXPECT_EQ(wioBuildFileInfoFromMem(missing, image.data(), 0), wioErrFile);
  EXPECT_TRUE(wioIsWaveFile(path.c_str(), wioFile));
  EXPECT_FALSE(wioIsWaveFile(dir.Path("none.wav").c_str(), wioFile));
}

TEST(WaveIODescribe, InfoOnlyNeedsNeitherFormatNorData) {
  const Bytes image = R::Wave({kList});
  MMIOINFO info{};
  info.pchBuffer = const_cast<char*>(reinterpret_cast<const char*>(image.data()));
  info.cchBuffer = static_cast<int32_t>(image.size());
  PWAVEIOCB block = nullptr;
  // With wioInfoOnly, an image holding only a LIST chunk describes successfully, with no fmt or
  // data chunk.
  ASSERT_EQ(wioReadFileInfo(block, &info, kFormWAVE, wioMemory | wioInfoOnly), 0);
  EXPECT_EQ(block->Flags, wioMemory | wioInfoOnly);
  EXPECT_STREQ(RiffInfoText(block->InfoChunk, RiffFindPIINFO(block->InfoChunk, mmioFOURCC('I', 'N', 'A', 'M'))), "x");
  wioFreeFileInfo(block);
  // A second free through the same variable returns wioErrBadParam.
  EXPECT_EQ(wioFreeFileInfo(block), wioErrBadParam) << "already freed";
}

TEST(WaveIODescribe, HeaderlessFile) {
  TempDir dir;
  const std::string path = dir.Path("a.raw");
  ASSERT_TRUE(R::WriteFile(path, R::Ramp(44 + 1001)));
  PWAVEIOCB block = nullptr;
  // Raw data starts at 44 with 16-bit stereo at 22050 Hz, so a block is 4 bytes.
  ASSERT_EQ(wioBuildFileInfoFromRAW(block, path.c_str(), 44, 16, 2, 22050), 0);
  EXPECT_EQ(block->Flags, wioRaw);
  EXPECT_EQ(block->FileSize, 1045);
  EXPECT_EQ(block->DataOffset, 44);
  // 1045 - 44 = 1001 bytes, rounded down to whole blocks: 1000 bytes, which are 250 samples. The
  // rate is 22050 * 4 = 88200 bytes per second.
  EXPECT_EQ(block->DataBytes, 1000);
  EXPECT_EQ(block->TotalSamples, 250);
  EXPECT_EQ(block->Format.nAvgBytesPerSec, 88200u);
  ASSERT_EQ(wioWaveOpen(block), 0);
  ASSERT_EQ(wioWaveSetPosition(block, 10), 0);
  uint8_t first = 0;
  ASSERT_EQ(wioWaveReadData(block, &first, 1), 1);
  // Sample 10 starts 40 bytes into the data, that is file byte 84.
  EXPECT_EQ(first, (44 + 40) % 251);
  EXPECT_EQ(wioWaveReadDataDirect(block, &first, 1), -1) << "no direct access to a plain file";
  wioFreeFileInfo(block);
  // A zero sample size is refused.
  EXPECT_EQ(wioBuildFileInfoFromRAW(block, path.c_str(), 0, 0, 2, 22050), wioErrBadParam);
}

}  // namespace

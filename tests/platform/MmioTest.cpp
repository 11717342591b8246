// Buffered RIFF file access on disk and in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <vector>

#include "platform/mmio/Mmio.h"
#include "platform/mmio/MmioNames.h"

namespace {

std::string TempPath(const std::string& Name) {
  // The process id in the name keeps concurrent test runs from sharing a file.
  return (std::filesystem::temp_directory_path() / ("tarq-mmio-" + std::to_string(::getpid()) + "-" + Name)).string();
}

std::vector<char> Slurp(const std::string& Path) {
  std::vector<char> data;
  FILE* f = std::fopen(Path.c_str(), "rb");
  // A file that cannot be opened yields an empty vector.
  for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) data.push_back(static_cast<char>(c));
  if (f != nullptr) std::fclose(f);
  return data;
}

// Writes RIFF/TEST { "one " (3 bytes), LIST/sub { "two " (big) } } with a small buffer, then
// finds the chunks again; the buffer size must not matter to what lands on disk.
TEST(Mmio, ChunksWrittenAndFoundAgain) {
  // Size 0 opens without MMIO_ALLOCBUF, so it is unbuffered; 7 is smaller than most writes and
  // forces many refills; 8192 holds the small chunks whole.
  for (int32_t bufferSize : {0, 7, 8192}) {
    SCOPED_TRACE(bufferSize);
    const std::string path = TempPath("chunks");
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    HMMIO h = mmioOpen(path.c_str(), &info, MMIO_CREATE | MMIO_READWRITE | (bufferSize > 0 ? MMIO_ALLOCBUF : 0));
    ASSERT_NE(h, nullptr);
    // RIFF and LIST chunks are named by their form type in the third field; plain chunks are named
    // by the first field.
    MMCKINFO riff{0, 0, mmioFOURCC('T', 'E', 'S', 'T'), 0, 0};
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0);
    MMCKINFO one{mmioFOURCC('o', 'n', 'e', ' '), 0, 0, 0, 0};
    ASSERT_EQ(mmioCreateChunk(h, &one, 0), 0);
    ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
    // Ascending from a chunk of odd length, 3 here, adds a pad byte, so the next chunk starts on
    // an even offset.
    ASSERT_EQ(mmioAscend(h, &one), 0);
    MMCKINFO list{0, 0, mmioFOURCC('s', 'u', 'b', ' '), 0, 0};
    ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), 0);
    MMCKINFO two{mmioFOURCC('t', 'w', 'o', ' '), 0, 0, 0, 0};
    ASSERT_EQ(mmioCreateChunk(h, &two, 0), 0);
    std::vector<char> big(20000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(mmioWrite(h, big.data(), 20000), 20000);
    ASSERT_EQ(mmioAscend(h, &two), 0);
    ASSERT_EQ(mmioAscend(h, &list), 0);
    ASSERT_EQ(mmioAscend(h, &riff), 0);
    ASSERT_EQ(mmioClose(h), 0);

    const std::vector<char> file = Slurp(path);
    // 12 for the RIFF header and form type, 12 for 'one ' (an 8-byte header, 3 data bytes and 1
    // pad byte), 12 for the LIST header and its type, then 8 for the 'two ' header plus 20000 data
    // bytes.
    ASSERT_EQ(file.size(), 12u + 12u + 12u + 8u + 20000u);
    // Compares the first 40 bytes: the headers with their little-endian sizes, the pad byte after
    // abc and the start of the 'two ' header.
    EXPECT_EQ(std::memcmp(file.data(), "RIFF\x44\x4e\0\0TESTone \x03\0\0\0abc\0LIST\x2c\x4e\0\0sub two ", 40), 0);

    h = mmioOpen(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO found{0, 0, mmioFOURCC('T', 'E', 'S', 'T'), 0, 0};
    ASSERT_EQ(mmioDescend(h, &found, nullptr, MMIO_FINDRIFF), 0);
    MMCKINFO sub{0, 0, mmioFOURCC('s', 'u', 'b', ' '), 0, 0};
    ASSERT_EQ(mmioDescend(h, &sub, &found, MMIO_FINDLIST), 0) << "skips the odd chunk and its pad byte";
    MMCKINFO inner{mmioFOURCC('t', 'w', 'o', ' '), 0, 0, 0, 0};
    ASSERT_EQ(mmioDescend(h, &inner, &sub, MMIO_FINDCHUNK), 0);
    EXPECT_EQ(inner.cksize, 20000u);
    std::vector<char> back(20000);
    ASSERT_EQ(mmioRead(h, back.data(), 20000), 20000);
    EXPECT_EQ(back, big);
    // Once the chunk's data is read to the end of the file, a further read gives 0 bytes.
    EXPECT_EQ(mmioRead(h, back.data(), 10), 0);
    MMCKINFO none{mmioFOURCC('z', 'z', 'z', 'z'), 0, 0, 0, 0};
    // Back to offset 12, just past the RIFF header and form type, so the search for a missing
    // chunk walks the whole RIFF body.
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(h, &none, &found, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    mmioClose(h);
    std::remove(path.c_str());
  }
}

TEST(Mmio, MemoryImagesStayWithinTheirBytes) {
  // Only 14 bytes count: a 12-byte RIFF header with form type, then 2 stray bytes that cannot hold
  // a chunk header.
  char image[16] = "RIFF\x04\0\0\0WAVEda";
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = image;
  info.cchBuffer = 14;
  EXPECT_EQ(mmioOpen(nullptr, &info, MMIO_READWRITE), nullptr) << "images are read-only";
  HMMIO h = mmioOpen(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(mmioIsMemory(h));
  // The end of an image is its cchBuffer, 14, not the array's 16.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 14);
  // Seeking past the end or before the start fails with -1 rather than clamping.
  EXPECT_EQ(mmioSeek(h, 15, SEEK_SET), -1);
  EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
  MMCKINFO riff{};
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  // Flags 0 descends into whatever chunk comes next, here the RIFF chunk at offset 0.
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), 0);
  EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
  MMCKINFO cut{};
  EXPECT_EQ(mmioDescend(h, &cut, nullptr, 0), MMIOERR_CHUNKNOTFOUND) << "only 2 bytes of a header left";
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12) << "a failed descent leaves the position alone";
  char out[8];
  // Only the 2 bytes left in the image are read.
  EXPECT_EQ(mmioRead(h, out, 8), 2);
  EXPECT_EQ(mmioWrite(h, out, 1), -1);
  EXPECT_EQ(mmioSetBuffer(h, nullptr, 100), MMIOERR_INVALIDPARAM);
  MMIOINFO direct{};
  ASSERT_EQ(mmioGetInfo(h, &direct), 0);
  // The test expects nothing to be buffered for direct access right after mmioGetInfo, so next
  // equals the read end.
  EXPECT_EQ(direct.pchNext, direct.pchEndRead);
  // Advancing at the end of the image succeeds but brings in no new bytes.
  EXPECT_EQ(mmioAdvance(h, &direct, MMIO_READ), 0);
  EXPECT_EQ(direct.pchNext, direct.pchEndRead) << "the end of the image";
  mmioClose(h);
}

TEST(Mmio, ReadOnlyFilesAreNotPositionedPastTheirEnd) {
  const std::string path = TempPath("short");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("0123456789", f);
  std::fclose(f);
  HMMIO h = mmioOpen(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioSeek(h, 10, SEEK_SET), 10);
  // A read-only file is not extended, so offset 11 of a 10-byte file is refused while 10, the end
  // itself, is allowed.
  EXPECT_EQ(mmioSeek(h, 11, SEEK_SET), -1);
  EXPECT_EQ(mmioWrite(h, "x", 1), -1);
  mmioClose(h);
  EXPECT_TRUE(mmioFileExists(path));
  EXPECT_FALSE(mmioFileExists(std::filesystem::temp_directory_path().string())) << "a directory is no file";
  EXPECT_EQ(mmioOpen(std::filesystem::temp_directory_path().c_str(), nullptr, MMIO_READ), nullptr);
  EXPECT_TRUE(mmioDeleteFile(path));
  MMIOINFO info{};
  EXPECT_EQ(mmioOpen(path.c_str(), &info, MMIO_READ), nullptr);
  // A failed open reports its cause in wErrorRet of the info the caller passed.
  EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
}

}  // namespace

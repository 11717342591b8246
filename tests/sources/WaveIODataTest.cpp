// Positioning, reading and writing sample data, and the INFO and DISP lists of written files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "RiffImage.h"
#include "engine/GlobalMem.h"
#include "sources/WaveIO.h"

namespace {

using Bytes = RiffImage::Bytes;
using R = RiffImage;

// FOURCC ids of the INFO texts these tests set, look up and expect back: name, artist and comment.
constexpr FOURCC kINAM = mmioFOURCC('I', 'N', 'A', 'M');
constexpr FOURCC kIART = mmioFOURCC('I', 'A', 'R', 'T');
constexpr FOURCC kICMT = mmioFOURCC('I', 'C', 'M', 'T');

// A described and opened wave over an image that outlives it.
struct OpenWave {
  // The image is copied into the member first, and the description is built over this->Image, not
  // over the argument, so the block's memory stays valid for the object's whole life. If
  // describing fails, Block stays null and the open is skipped, so each test asserts Block before
  // using it.
  explicit OpenWave(const Bytes& Image) : Image(Image) {
    EXPECT_EQ(wioBuildFileInfoFromMem(Block, this->Image.data(), static_cast<int32_t>(this->Image.size())), 0);
    if (Block != nullptr) {
      EXPECT_EQ(wioWaveOpen(Block), 0);
    }
  }
  // Frees only a block that was described, so a failed construction is not freed twice.
  ~OpenWave() {
    if (Block != nullptr) wioFreeFileInfo(Block);
  }
  Bytes Image;
  PWAVEIOCB Block = nullptr;
};

// 100 stereo 16-bit frames with a LIST chunk in front, so the data does not start at 44.
Bytes StereoImage() {
  // The ICMT text is five bytes, an odd size, so the LIST carries a pad byte. The junk chunk
  // behind the data checks that reads stop at the data chunk's own size and not at the end of the
  // file.
  const Bytes list = R::Chunk("LIST", R::Cat({Bytes{'I', 'N', 'F', 'O'}, R::Chunk("ICMT", Bytes{'o', 'd', 'd', 0, 0})}));
  return R::Wave({R::Fmt(1, 2, 8000, 16), list, R::Chunk("data", R::Ramp(400)), R::Chunk("junk", R::Ramp(9))});
}

// Stereo 16-bit makes one sample four bytes. Position 10 is therefore data byte 40: BytesLeft is
// 400 - 40 = 360, and the two samples read are bytes 40 to 47. The ramp's byte k holds k % 251, so
// those bytes read back as 40 and 47.
TEST(WaveIOData, SeekAndReadBySample) {
  OpenWave w(StereoImage());
  PWAVEIOCB b = w.Block;
  ASSERT_NE(b, nullptr);
  uint8_t buf[400];
  EXPECT_EQ(wioWaveSetPosition(b, 10), 0);
  EXPECT_EQ(b->Position, 10);
  EXPECT_EQ(b->BytesLeft, 360);
  ASSERT_EQ(wioWaveReadSamples(b, buf, 2), 2);
  EXPECT_EQ(buf[0], 40);
  EXPECT_EQ(buf[7], 47);
  EXPECT_EQ(b->Position, 12);

  // Past the end: the last sample of the range; then the data ends.
  EXPECT_EQ(wioWaveSetPosition(b, 5000), 0);
  // Clamped to 99, one below the 100 frames, so exactly one frame of 4 bytes is left to read.
  EXPECT_EQ(b->Position, 99);
  EXPECT_EQ(b->BytesLeft, 4);
  ASSERT_EQ(wioWaveReadData(b, buf, sizeof buf), 4);
  // The last frame starts at data byte 396.
  EXPECT_EQ(buf[0], 396 % 251);
  EXPECT_EQ(b->Position, 100);
  // Once nothing is left, a read returns -1 and not 0.
  EXPECT_EQ(wioWaveReadData(b, buf, sizeof buf), -1);
  EXPECT_EQ(b->BytesLeft, 0);
  // A negative position is refused with wioErrFile, not clamped.
  EXPECT_EQ(wioWaveSetPosition(b, -1), wioErrFile);
}

// Both limits are checked against the file's 100 frames: a last sample of 0 or 101 is refused. A
// first sample must lie below the last, so 50 is refused once the last is 50. After the range
// 20..50 is set, BytesLeft is (50 - 20) * 4 = 120.
TEST(WaveIOData, PlayRangeLimitsSeekingAndReading) {
  OpenWave w(StereoImage());
  PWAVEIOCB b = w.Block;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(wioWaveSetLastSample(b, 0), wioErrBadParam);
  EXPECT_EQ(wioWaveSetLastSample(b, 101), wioErrBadParam);
  ASSERT_EQ(wioWaveSetLastSample(b, 50), 0);
  EXPECT_EQ(wioWaveSetFirstSample(b, 50), wioErrBadParam);
  ASSERT_EQ(wioWaveSetFirstSample(b, 20), 0);
  EXPECT_EQ(b->BytesLeft, 120);
  // Positions count from FirstSample: position 0 is file frame 20, whose first byte is data byte
  // 80.
  ASSERT_EQ(wioWaveSetPosition(b, 0), 0);
  uint8_t buf[400];
  ASSERT_EQ(wioWaveReadData(b, buf, sizeof buf), 120);
  EXPECT_EQ(buf[0], 80);
  // 120 bytes are 30 frames, so the position ends at 30, the end of the range.
  EXPECT_EQ(b->Position, 30);
  ASSERT_EQ(wioWaveSetPosition(b, 1000), 0);
  EXPECT_EQ(b->Position, 29) << "the last sample of the range";
}

// 30000 8-bit mono bytes, so samples and bytes are the same here.
TEST(WaveIOData, DirectReadDeliversWhatPlainReadDoes) {
  TempDir dir;
  const std::string path = dir.Path("a.wav");
  const Bytes image = R::Wave({R::Fmt(1, 1, 8000, 8), R::Chunk("data", R::Ramp(30000))});
  ASSERT_TRUE(R::WriteFile(path, image));
  PWAVEIOCB b = nullptr;
  ASSERT_EQ(wioReadFileInfo(b, path.c_str(), kFormWAVE, wioFile), 0);
  ASSERT_EQ(wioWaveOpen(b), 0);
  // A buffer smaller than one read, so the direct path has to advance it several times.
  ASSERT_EQ(wioSetIOBufferSize(b, 1000), 0);
  // A negative buffer size is refused with wioErrGeneral and leaves the 1000 in place.
  EXPECT_EQ(wioSetIOBufferSize(b, -1), wioErrGeneral);
  std::vector<uint8_t> direct(30000), plain(30000);
  ASSERT_EQ(wioWaveSetPosition(b, 7), 0);
  // From position 7, 30000 - 7 = 29993 bytes are left. The plain read below asks for 40000 bytes
  // and is cut to the same 29993.
  ASSERT_EQ(wioWaveReadDataDirect(b, direct.data(), 29993), 29993);
  ASSERT_EQ(wioWaveSetPosition(b, 7), 0);
  ASSERT_EQ(wioWaveReadData(b, plain.data(), 40000), 29993);
  EXPECT_EQ(direct, plain);
  EXPECT_EQ(plain[0], 7);
  // The last byte read is file data byte 29999.
  EXPECT_EQ(plain[29992], 29999 % 251);
  // Direct reads also return -1 once the data is used up.
  EXPECT_EQ(wioWaveReadDataDirect(b, direct.data(), 1), -1);
  EXPECT_EQ(wioWaveClose(b), 0);
  EXPECT_EQ(b->Handle, nullptr);
  // Opened again, it resumes at its position.
  ASSERT_EQ(wioWaveSetPosition(b, 29000), 0);
  ASSERT_EQ(wioWaveOpen(b), 0);
  ASSERT_EQ(wioWaveReadData(b, plain.data(), 1), 1);
  EXPECT_EQ(plain[0], 29000 % 251);
  wioFreeFileInfo(b);
}

// Both writers get the same data in pieces of 7001 bytes: four full pieces, then 30001 - 28004 =
// 1997 bytes. Each piece is larger than the 1000-byte buffer, and the two written files must be
// equal byte for byte.
TEST(WaveIOData, DirectWriteWritesWhatPlainWriteDoes) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 8, 1, 8000);
  TempDir dir;
  const Bytes data = R::Ramp(30001);
  std::vector<Bytes> files;
  for (bool direct : {false, true}) {
    PWAVEIOCB b = nullptr;
    ASSERT_EQ(wioCreateFileInfo(b, &format), 0);
    const std::string path = dir.Path(direct ? "direct.wav" : "plain.wav");
    ASSERT_EQ(wioWriteFileInfo(b, path.c_str()), 0);
    ASSERT_EQ(wioSetIOBufferSize(b, 1000), 0);
    for (int32_t at = 0; at < 30001; at += 7001) {
      const int32_t n = std::min(7001, 30001 - at);
      ASSERT_EQ(direct ? wioWaveWriteDataDirect(b, data.data() + at, n) : wioWaveWriteData(b, data.data() + at, n), n);
    }
    EXPECT_EQ(b->TotalSamples, 30001);
    ASSERT_EQ(wioWaveClose(b), 0);
    wioFreeFileInfo(b);
    files.push_back(R::ReadFile(path));
  }
  EXPECT_EQ(files[0], files[1]);
  ASSERT_GT(files[0].size(), 46u + 30001u);
  // Data starts at 46: 12 bytes of RIFF header, 8 + 18 for the fmt chunk with its cbSize field,
  // and 8 for the data header.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), files[0].begin() + 46));
}

TEST(WaveIOData, WrittenFileHasTheExactLayout) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 1, 8000);
  PWAVEIOCB b = nullptr;
  ASSERT_EQ(wioCreateFileInfo(b, &format), 0);
  TInfoChunk* info = b->InfoChunk;
  // The comment is first set to "gone" and then emptied, so it must be left out of the written
  // LIST. Only the DISP of type CF_TEXT is expected in the file; type 77 is not written.
  RiffModifyINFO(info, RiffFindPIINFO(info, kINAM), riffInfoReplaced, RiffCopyText("abc"), 0);
  RiffModifyINFO(info, RiffFindPIINFO(info, kIART), riffInfoReplaced, RiffCopyText("ab"), 0);
  RiffModifyINFO(info, RiffFindPIINFO(info, kICMT), riffInfoReplaced, RiffCopyText("gone"), 0);
  RiffModifyINFO(info, RiffFindPIINFO(info, kICMT), riffInfoReplaced, RiffCopyText(""), 0);
  RiffInsertDISP(b->DispList, RiffCreateDISP(CF_TEXT, "hi", 2));
  RiffInsertDISP(b->DispList, RiffCreateDISP(77, "not written", 11));

  TempDir dir;
  const std::string path = dir.Path("out.wav");
  ASSERT_EQ(wioWriteFileInfo(b, path.c_str()), 0);
  EXPECT_EQ(b->DataOffset, 46);
  const uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
  // With 16-bit mono, one sample is 2 bytes: 4 bytes plus 1 sample give 6 bytes, which is 3
  // samples.
  ASSERT_EQ(wioWaveWriteData(b, samples, 4), 4);
  ASSERT_EQ(wioWaveWriteSamples(b, samples + 4, 1), 1);
  EXPECT_EQ(b->TotalSamples, 3);
  EXPECT_EQ(b->DataBytes, 6);
  // A write of zero bytes returns -1.
  EXPECT_EQ(wioWaveWriteData(b, samples, 0), -1);
  ASSERT_EQ(wioWaveClose(b), 0);
  // Closing sets the range end to the number of samples written.
  EXPECT_EQ(b->LastSample, 3);

  // The expected fmt chunk is 18 bytes: tag 1, 1 channel, 8000 Hz, 16000 bytes per second (8000 *
  // 2), block 2, 16 bits, and cbSize 0.
  Bytes fmt;
  R::Put16(fmt, 1);
  R::Put16(fmt, 1);
  R::Put32(fmt, 8000);
  R::Put32(fmt, 16000);
  R::Put16(fmt, 2);
  R::Put16(fmt, 16);
  R::Put16(fmt, 0);
  // The expected order is fmt, data, fact (3 samples), DISP, and then LIST with IART ahead of
  // INAM. The odd-sized DISP body "hi" gets its pad byte from R::Chunk.
  const Bytes expected = R::Wave({
      R::Chunk("fmt ", fmt),
      R::Chunk("data", Bytes{1, 2, 3, 4, 5, 6}),
      R::Chunk("fact", Bytes{3, 0, 0, 0}),
      R::Chunk("DISP", Bytes{1, 0, 0, 0, 'h', 'i', 0}),
      R::Chunk("LIST", R::Cat({Bytes{'I', 'N', 'F', 'O'}, R::Chunk("IART", Bytes{'a', 'b', 0}),
                               R::Chunk("INAM", Bytes{'a', 'b', 'c', 0})})),
  });
  const Bytes written = R::ReadFile(path);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(b->FileSize, static_cast<int32_t>(expected.size()));
  wioFreeFileInfo(b);

  // And it reads back with the same INFO texts.
  ASSERT_EQ(wioReadFileInfo(b, path.c_str(), kFormWAVE, wioFile), 0);
  EXPECT_STREQ(RiffInfoText(b->InfoChunk, RiffFindPIINFO(b->InfoChunk, kIART)), "ab");
  // The emptied comment was never written, so reading the file back finds no text for it.
  EXPECT_EQ(RiffInfoText(b->InfoChunk, RiffFindPIINFO(b->InfoChunk, kICMT)), nullptr);
  EXPECT_EQ(b->DataBytes, 6);
  wioFreeFileInfo(b);
}

TEST(WaveIOData, WithoutAnyInfoTextNoListIsWritten) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 8, 1, 8000);
  PWAVEIOCB b = nullptr;
  ASSERT_EQ(wioCreateFileInfo(b, &format), 0);
  TempDir dir;
  const std::string path = dir.Path("out.wav");
  ASSERT_EQ(wioWriteFileInfo(b, path.c_str()), 0);
  const uint8_t odd[3] = {9, 8, 7};
  ASSERT_EQ(wioWaveWriteData(b, odd, 3), 3);
  ASSERT_EQ(wioWaveClose(b), 0);
  wioFreeFileInfo(b);
  const Bytes written = R::ReadFile(path);
  // The size is 12 RIFF header + 26 fmt + 8 data header + 3 data bytes with 1 pad + 12 for fact.
  // The data header therefore sits at byte 12 + 26 = 38.
  ASSERT_EQ(written.size(), 12u + 26u + 8u + 4u + 12u);
  EXPECT_EQ(std::memcmp(written.data() + 38, "data\x03\0\0\0\x09\x08\x07\0fact", 16), 0) << "odd data gets its pad byte";
  // A null block is refused before any file is touched.
  EXPECT_EQ(wioWriteFileInfo(nullptr, path.c_str()), wioErrBadParam);
}

TEST(WaveIOData, WriteFailureLeavesNoFile) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 8, 1, 8000);
  PWAVEIOCB b = nullptr;
  ASSERT_EQ(wioCreateFileInfo(b, &format), 0);
  TempDir dir;
  // A path whose directory does not exist fails with wioErrFile. The block is left without a
  // handle, so later writes return -1.
  EXPECT_EQ(wioWriteFileInfo(b, dir.Path("missing/out.wav").c_str()), wioErrFile);
  EXPECT_EQ(b->Handle, nullptr);
  EXPECT_EQ(wioWaveWriteData(b, "x", 1), -1);
  wioFreeFileInfo(b);

  // A failed whole-file save keeps the file that was there.
  const std::string existing = dir.Path("keep.wav");
  ASSERT_TRUE(R::WriteFile(existing, Bytes{'o', 'l', 'd'}));
  // A null format is refused before the existing file is opened, so its three bytes survive.
  EXPECT_EQ(wioWaveSaveFile(existing.c_str(), nullptr, "x", 1), wioErrBadParam);
  EXPECT_EQ(R::ReadFile(existing), (Bytes{'o', 'l', 'd'}));
}

TEST(WaveIOData, WholeFileSaveAndLoad) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  const Bytes samples = R::Ramp(4000);
  TempDir dir;
  const std::string path = dir.Path("whole.wav");
  ASSERT_TRUE(R::WriteFile(path, Bytes{'o', 'l', 'd'}));
  // Saving over an existing file replaces it.
  ASSERT_EQ(wioWaveSaveFile(path.c_str(), &format, samples.data(), 4000), 0);
  PWaveFormatEx loaded = nullptr;
  void* data = nullptr;
  int32_t bytes = 0;
  ASSERT_EQ(wioWaveLoadFile(path.c_str(), loaded, data, bytes), 0);
  EXPECT_EQ(bytes, 4000);
  EXPECT_EQ(std::memcmp(loaded, &format, sizeof format), 0);
  EXPECT_EQ(std::memcmp(data, samples.data(), 4000), 0);
  // The format and the sample data are freed with different calls, GlobalFreeMem and
  // GlobalFreeBlock.
  GlobalFreeMem(loaded);
  GlobalFreeBlock(data);
  // On failure both outputs are set to null, not left holding the previous, already freed
  // pointers.
  EXPECT_EQ(wioWaveLoadFile(dir.Path("none.wav").c_str(), loaded, data, bytes), wioErrFile);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(data, nullptr);
}

TEST(WaveIOData, InfoTextRules) {
  TInfoChunk* list = nullptr;
  ASSERT_EQ(RiffInitINFO(list), 0);
  // Raw list data: an odd-sized text with its pad byte, an unknown id, then INAM.
  const Bytes raw = R::Cat({R::Chunk("IART", Bytes{'a', 'b', 0}), R::Chunk("ZZZZ", Bytes{1}),
                            R::Chunk("INAM", Bytes{'t', 'i', 't', 'l', 'e', 0})});
  // One byte more than the raw data is allocated, and Length is set to the raw size only.
  list->Data = static_cast<char*>(GlobalAllocMem(static_cast<int32_t>(raw.size()) + 1));
  std::memcpy(list->Data, raw.data(), raw.size());
  list->Length = static_cast<int32_t>(raw.size());
  RiffParseINFO(list);
  TInfoData* art = RiffFindPIINFO(list, kIART);
  TInfoData* nam = RiffFindPIINFO(list, kINAM);
  EXPECT_STREQ(RiffInfoText(list, art), "ab");
  EXPECT_STREQ(RiffInfoText(list, nam), "title") << "found behind the pad byte and the unknown id";
  // An unknown id gives -1. A known id gives its index, 22 for ITCH.
  EXPECT_EQ(RiffFindaINFO(mmioFOURCC('Z', 'Z', 'Z', 'Z')), -1);
  EXPECT_EQ(RiffFindaINFO(mmioFOURCC('I', 'T', 'C', 'H')), 22);

  // Replacing a text with the one the file already holds records nothing, so Text stays null.
  RiffModifyINFO(list, art, riffInfoReplaced, RiffCopyText("ab"), 0);
  EXPECT_EQ(art->Text, nullptr) << "the same text changes nothing";
  RiffModifyINFO(list, art, riffInfoReplaced, RiffCopyText("new"), 0);
  EXPECT_STREQ(RiffInfoText(list, art), "new");
  // Emptying IART, which the file holds, marks it riffInfoDeleted. Emptying INAM below leaves an
  // empty string instead, which is not written either.
  RiffModifyINFO(list, art, riffInfoReplaced, RiffCopyText(""), 0);
  EXPECT_EQ(art->Flags, riffInfoDeleted);
  EXPECT_EQ(RiffInfoText(list, art), nullptr) << "a deleted text does not fall back to the file's";
  RiffModifyINFO(list, nam, riffInfoReplaced, RiffCopyText(""), 0);
  EXPECT_STREQ(RiffInfoText(list, nam), "") << "emptied: not written any more";

  TInfoChunk* copy = nullptr;
  ASSERT_EQ(RiffInitINFO(copy), 0);
  RiffModifyINFO(list, RiffFindPIINFO(list, kICMT), riffInfoReplaced, RiffCopyText("c"), 0);
  // The copy takes only the live texts: the replaced ICMT comes along, and the deleted IART has no
  // text in the copy.
  ASSERT_EQ(RiffCopyInfo(copy, list), 0);
  EXPECT_STREQ(RiffInfoText(copy, RiffFindPIINFO(copy, kICMT)), "c");
  EXPECT_EQ(RiffInfoText(copy, RiffFindPIINFO(copy, kIART)), nullptr);
  RiffFreeINFO(copy);
  RiffFreeINFO(list);
  // RiffFreeINFO also nulls the caller's pointer.
  EXPECT_EQ(list, nullptr);
}

TEST(WaveIOData, CueAndPlaylistChunksAreCopied) {
  const Bytes cue = R::Chunk("cue ", R::Ramp(28));
  const Bytes plst = R::Chunk("plst", R::Ramp(17));
  // A cue and a plst chunk lead the file. A second cue chunk follows fmt, so copying stops at fmt
  // before reaching it.
  const Bytes image = R::Wave({cue, plst, R::Fmt(1, 1, 8000, 8), R::Chunk("cue ", R::Ramp(4)), R::Chunk("data", R::Ramp(10))});
  OpenWave source(image);
  ASSERT_NE(source.Block, nullptr);
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 8, 1, 8000);
  PWAVEIOCB target = nullptr;
  ASSERT_EQ(wioCreateFileInfo(target, &format), 0);
  TempDir dir;
  const std::string path = dir.Path("copy.wav");
  ASSERT_EQ(wioWriteFileInfo(target, path.c_str()), 0);
  ASSERT_EQ(wioWaveCopyUselessChunks(source.Block, target), 0);
  ASSERT_EQ(wioWaveClose(target), 0);
  wioFreeFileInfo(target);
  const Bytes written = R::ReadFile(path);
  const Bytes copied = R::Cat({cue, plst});
  EXPECT_NE(std::search(written.begin(), written.end(), copied.begin(), copied.end()), written.end());
  // The one behind "fmt " is not copied: copying stops at the first other chunk.
  EXPECT_EQ(written.size(), 12u + 26u + 8u + copied.size() + 12u);
}

}  // namespace

/*
 * Checks the wave-format helpers and the integer and text routines they rest on. Records are built
 * through the local Pcm helper, then changed field by field to reach edge cases: validity limits,
 * sizes and copies keyed on the format tag, conversions between bytes, samples and milliseconds
 * with their rounding, the MulDiv family's rounding and wide intermediates, and the text for times
 * and formats. The text tests set LC_ALL to a known locale and unset it at the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "engine/FormatText.h"
#include "engine/GlobalMem.h"
#include "engine/MulDiv.h"
#include "engine/WaveFormat.h"

namespace {

TWaveFormatEx Pcm(uint16_t Bits, uint16_t Channels, int32_t Rate) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, Bits, Channels, Rate);
  return format;
}

TEST(WaveFormat, BuildsPcmRecordWithBitsBeforeChannels) {
  const TWaveFormatEx f = Pcm(16, 2, 22050);
  EXPECT_EQ(f.wFormatTag, 1);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.wBitsPerSample, 16);
  // 16 bits times 2 channels make four bytes per frame, and 22050 * 4 = 88200 bytes a second.
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(f.cbSize, 0);
  // 12-bit mono truncates the block to one byte.
  EXPECT_EQ(Pcm(12, 1, 8000).nBlockAlign, 1);
}

TEST(WaveFormat, ValidPcmLimits) {
  struct Case { uint16_t tag, bits, channels; uint32_t rate; bool valid; };
  // The cases mark the accepted ranges: tag 1, 8 or 16 bits, 1 or 2 channels, and 4000 to 100000
  // Hz inclusive.
  const Case cases[] = {
      {1, 16, 2, 4000, true},   {1, 8, 1, 100000, true}, {1, 16, 2, 3999, false},
      {1, 16, 2, 100001, false}, {1, 24, 2, 44100, false}, {1, 16, 3, 44100, false},
      {2, 16, 2, 44100, false},  {1, 16, 0, 44100, false},
  };
  for (const Case& c : cases) {
    TWaveFormatEx f = Pcm(c.bits, c.channels, static_cast<int32_t>(c.rate));
    f.wFormatTag = c.tag;
    EXPECT_EQ(pcmIsValidFormat(&f), c.valid) << c.tag << " " << c.bits << " " << c.channels << " " << c.rate;
  }
  EXPECT_FALSE(pcmIsValidFormat(nullptr));
}

TEST(WaveFormat, SizeAndCopyFollowTheTag) {
  // Room for the 18-byte record plus 32 bytes after it.
  auto* block = static_cast<PWaveFormatEx>(GlobalAllocMem(18 + 32));
  *block = Pcm(16, 2, 44100);
  block->cbSize = 32;  // PCM ignores cbSize
  // For tag 1 the size stays 18 whatever cbSize says, and the copy is a separate allocation of
  // exactly that size.
  EXPECT_EQ(wioSizeOfWaveFormat(block), 18);
  PWaveFormatEx copy = wioCopyWaveFormat(block);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block);
  EXPECT_EQ(GlobalMemSize(copy), 18);
  EXPECT_EQ(std::memcmp(copy, block, 18), 0);
  GlobalFreeMem(copy);

  // With tag 2, cbSize counts: 18 + 32 = 50, and the last extra byte, at offset 49, is copied.
  block->wFormatTag = 2;
  reinterpret_cast<uint8_t*>(block)[18 + 31] = 0xAB;
  EXPECT_EQ(wioSizeOfWaveFormat(block), 50);
  copy = wioCopyWaveFormat(block);
  EXPECT_EQ(GlobalMemSize(copy), 50);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(copy)[49], 0xAB);
  GlobalFreeMem(copy);
  // GlobalFreeMem also clears the pointer it is given.
  EXPECT_EQ(copy, nullptr);
  GlobalFreeMem(block);

  EXPECT_EQ(wioSizeOfWaveFormat(nullptr), 0);
  EXPECT_EQ(wioCopyWaveFormat(nullptr), nullptr);
}

TEST(WaveFormat, ConversionsRoundAsDocumented) {
  const TWaveFormatEx cd = Pcm(16, 2, 44100);
  // 16-bit stereo at 44100 Hz is 4 bytes a frame and 176400 bytes a second.
  EXPECT_EQ(wioSamplesToBytes(&cd, 1), 4);
  EXPECT_EQ(wioBytesPerSample(&cd), 4);
  EXPECT_EQ(wioBytesToSamples(&cd, 176400), 44100);
  EXPECT_EQ(wioBytesToTime(&cd, 176400), 1000);
  EXPECT_EQ(wioTimeToBytes(&cd, 1), 176);  // 176.4 rounds down, already whole blocks
  EXPECT_EQ(wioSamplesToTime(&cd, 22050), 500);
  EXPECT_EQ(wioTimeToSamples(&cd, 1), 44);  // 44.1

  // At 22050 Hz the rate is 88200 bytes a second, so 1 ms is 88.2 bytes and 3 ms is 264.6, which
  // rounds to 265 and then goes up to the next multiple of 4.
  const TWaveFormatEx half = Pcm(16, 2, 22050);
  EXPECT_EQ(wioTimeToBytes(&half, 1), 88);   // 88.2 -> 88
  EXPECT_EQ(wioTimeToBytes(&half, 3), 268);  // 264.6 -> 265 -> next block 268
  EXPECT_EQ(wioTimeToSamples(&half, 3), 66);  // 66.15
  // Samples to time rounds to nearest: 11 samples are just under half a millisecond and 12 just
  // over.
  EXPECT_EQ(wioSamplesToTime(&half, 11), 0);  // 0.4988 ms
  EXPECT_EQ(wioSamplesToTime(&half, 12), 1);  // 0.544 ms

  // 8-bit mono has one byte per sample, so byte and sample counts are equal.
  const TWaveFormatEx byteMono = Pcm(8, 1, 11025);
  for (int32_t n : {0, 1, 7, 11025, 123457}) {
    EXPECT_EQ(wioBytesToSamples(&byteMono, n), n);
    EXPECT_EQ(wioSamplesToBytes(&byteMono, n), n);
  }
  EXPECT_EQ(wioSamplesToBytes(&cd, 0), 0);
}

TEST(WaveFormat, BytesConvertThroughTheDataRateForCompressedFormats) {
  // IMA ADPCM 22050 Hz mono: 11100 bytes per second, blocks of 512 bytes.
  TWaveFormatEx ima{0x11, 1, 22050, 11100, 512, 4, 2};
  // These convert through nAvgBytesPerSec: 11100 bytes are one second and 22050 samples, and 11100
  // / 512 is about 21.7 blocks, which rounds up to 22 * 512 = 11264.
  EXPECT_EQ(wioBytesToTime(&ima, 11100), 1000);
  EXPECT_EQ(wioBytesToSamples(&ima, 11100), 22050);
  EXPECT_EQ(wioTimeToBytes(&ima, 1000), 11264);  // 11100 up to whole 512-byte blocks
}

TEST(MulDiv, RoundingAndTruncation) {
  struct Case { int32_t a, b, c, rn; };
  // MulDiv32RN rounds halves away from zero, so -2.5 gives -3 and 3.5 gives 4, while -4/3 gives
  // -1; 2e9 * 3 = 6e9 needs more than 32 bits before the division.
  const Case cases[] = {{1, 1000, 3, 333}, {2, 1000, 3, 667}, {-5, 1, 2, -3}, {-4, 1, 3, -1},
                        {5, 1, 2, 3},      {2000000000, 3, 4, 1500000000}, {-7, 1, -2, 4}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv32RN(c.a, c.b, c.c), c.rn) << c.a << "*" << c.b << "/" << c.c;
  // MulDiv32 truncates toward zero: 666.67 becomes 666 and -2.5 becomes -2.
  EXPECT_EQ(MulDiv32(2, 1000, 3), 666);
  EXPECT_EQ(MulDiv32(-5, 1, 2), -2);
  EXPECT_EQ(MulDivRD(2, 1000, 3), 666u);
  EXPECT_EQ(MulDivRN(2, 1000, 3), 667u);
  EXPECT_EQ(MulDivRN(1, 3, 2), 2u);
  // RU rounds up only a fraction: 333.33 becomes 334, while an exact 1000 stays.
  EXPECT_EQ(MulDivRU(1, 1000, 3), 334u);
  EXPECT_EQ(MulDivRU(3, 1000, 3), 1000u);
  // 64-bit products: 3e9 * 2 does not wrap.
  EXPECT_EQ(MulDivRD(3000000000u, 2, 4), 1500000000u);
}

TEST(MulDiv, ShiftsScalesAndCompares) {
  uint16_t q = 0, r = 0;
  // 70000 / 1000 gives quotient 70 and remainder 0, each returned through a 16-bit reference.
  DivMod32(70000, 1000, q, r);
  EXPECT_EQ(q, 70);
  EXPECT_EQ(r, 0);
  DivMod32(12345, 100, q, r);
  EXPECT_EQ(q, 123);
  EXPECT_EQ(r, 45);
  EXPECT_EQ(Sal(3, 33), 6);  // shift counts are taken mod 32
  EXPECT_EQ(Sar(-8, 1), -4);
  // 34 mod 32 = 2, and the shift is arithmetic: -8 >> 2 = -2.
  EXPECT_EQ(Sar(-8, 34), -2);
  EXPECT_EQ(RangeScale(5, 0, 10, 0, 100), 50);
  EXPECT_EQ(RangeScale(1, 0, 3, 0, 10), 3);  // 10/3 truncated
  // 0 is the midpoint of -16..16, so it maps to the midpoint of 100..0.
  EXPECT_EQ(RangeScale(0, -16, 16, 100, 0), 50);  // reversed target range
  // RangeScaleRN breaks ties to even, unlike MulDiv32RN, which takes 5/2 to 3.
  EXPECT_EQ(RangeScaleRN(1, 0, 3, 0, 10), 3);
  EXPECT_EQ(RangeScaleRN(2, 0, 3, 0, 10), 7);  // 6.67
  EXPECT_EQ(RangeScaleRN(1, 0, 4, 0, 10), 2);  // 2.5: ties go to even
  // Both products are 1e10, beyond 32 bits, so the comparison needs wider arithmetic.
  EXPECT_TRUE(MulCompare(100000, 100000, 1000000, 10000));
  EXPECT_FALSE(MulCompare(65536, 65536, 0, 0));  // would be equal if the product wrapped to 0
}

TEST(FormatText, TimeToStringAroundTheHour) {
  // Milliseconds are shown as minutes:seconds.millis, and an hours field appears only from 3600000
  // on.
  EXPECT_EQ(TimeToString(0), "0:00.000");
  EXPECT_EQ(TimeToString(83456), "1:23.456");
  EXPECT_EQ(TimeToString(3599999), "59:59.999");
  EXPECT_EQ(TimeToString(3600000), "1:00:00.000");
  EXPECT_EQ(TimeToString(3723004), "1:02:03.004");
}

TEST(FormatText, FormatDescriptionAndNames) {
  // The C locale gives '.' as the decimal point and ',' between fields.
  setenv("LC_ALL", "C", 1);
  std::string text;
  TWaveFormatEx f = Pcm(16, 2, 22050);
  wioGetFormat(&f, text);
  EXPECT_EQ(text, "22.050 kHz, 16 Bit, Stereo");
  f = Pcm(8, 1, 8000);
  wioGetFormat(&f, text);
  EXPECT_EQ(text, "8.000 kHz, 8 Bit, Mono");
  // The depth shown comes from the data rate: 4-bit ADPCM at 22050 Hz mono.
  TWaveFormatEx ima{0x11, 1, 22050, 11100, 512, 4, 2};
  wioGetFormat(&ima, text);
  // 11100 bytes * 8 / 22050 Hz is about 4.03 bits per sample, shown as 4.
  EXPECT_EQ(text, "22.050 kHz, 4 Bit, Mono");
  f = Pcm(16, 6, 48000);
  wioGetFormat(&f, text);
  // More than two channels are shown as a count.
  EXPECT_EQ(text, "48.000 kHz, 16 Bit, 6 Channels");
  wioGetFormat(nullptr, text);
  EXPECT_EQ(text, "Unknown");

  wioGetFormatName(&ima, text);
  EXPECT_EQ(text, "IMA ADPCM");
  ima.wFormatTag = 0x0055;
  wioGetFormatName(&ima, text);
  EXPECT_EQ(text, "MPEG Layer-3");
  ima.wFormatTag = 0x4242;
  wioGetFormatName(&ima, text);
  // A tag with no known name gives "Unknown", and so does a null record.
  EXPECT_EQ(text, "Unknown");
  wioGetFormatName(nullptr, text);
  EXPECT_EQ(text, "Unknown");
  unsetenv("LC_ALL");
}

TEST(FormatText, SeparatorsFollowTheUsersLocale) {
  locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  // Skipped where the German locale cannot be created; the probe locale is freed at once.
  if (german == static_cast<locale_t>(0)) GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
  freelocale(german);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  TWaveFormatEx f = Pcm(16, 2, 44100);
  std::string text;
  wioGetFormat(&f, text);
  // German uses a decimal comma and ';' between fields. Only LC_ALL changes between this call and
  // the next, so wioGetFormat takes the locale at each call.
  EXPECT_EQ(text, "44,100 kHz; 16 Bit; Stereo");
  setenv("LC_ALL", "C", 1);
  wioGetFormat(&f, text);
  EXPECT_EQ(text, "44.100 kHz, 16 Bit, Stereo");
  unsetenv("LC_ALL");
}

}  // namespace

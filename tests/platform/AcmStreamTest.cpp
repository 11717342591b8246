// What the compression manager offers and refuses, and how a stream hands back the source
// bytes it cannot use yet.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/AcmTestSupport.h"

namespace {

using acmtest::ConvertAll;
using acmtest::Pcm;

// Unlike Pcm, this leaves nAvgBytesPerSec and cbSize at zero. It sets the block size as given, so
// a record can be made deliberately inconsistent.
TAcmWaveFormat Coded(uint16_t Tag, int Bits, int Channels, int Rate, int BlockAlign) {
  TAcmWaveFormat f{};
  f.wFormatTag = Tag;
  f.nChannels = static_cast<uint16_t>(Channels);
  f.nSamplesPerSec = static_cast<uint32_t>(Rate);
  f.wBitsPerSample = static_cast<uint16_t>(Bits);
  f.nBlockAlign = static_cast<uint16_t>(BlockAlign);
  return f;
}

// With the query flag nothing is opened, so no handle is passed. The result only says whether this
// source and destination pair is offered.
MMRESULT Query(const TAcmWaveFormat& Src, const TAcmWaveFormat& Dst) {
  return acmStreamOpen(nullptr, nullptr, &Src, &Dst, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
}

// PCM may change bits, channels and rate in one step, while coded sources decode only at their own
// rate, except float. Output is limited to 8 or 16 bits, and the mono and stereo cases are
// accepted while three channels are not. Sources above 384 kHz are refused.
TEST(AcmStream, OffersPcmConversionsAndDecodingAtTheSourceRate) {
  const struct {
    const char* What;
    TAcmWaveFormat Src, Dst;
    bool Offered;
  } cases[] = {
      {"8 to 16 bits", Pcm(8, 1, 11025), Pcm(16, 1, 11025), true},
      {"rate and channels at once", Pcm(16, 2, 44100), Pcm(8, 1, 8000), true},
      {"24-bit source", Pcm(24, 2, 48000), Pcm(16, 2, 48000), true},
      {"six channels to two", Pcm(16, 6, 48000), Pcm(16, 2, 48000), true},
      {"no 24-bit output", Pcm(16, 2, 44100), Pcm(24, 2, 44100), false},
      {"no three-channel output", Pcm(16, 3, 8000), Pcm(16, 3, 8000), false},
      {"studio rate down to a playing rate", Pcm(24, 2, 192000), Pcm(16, 2, 96000), true},
      {"rate beyond 384 kHz", Pcm(16, 2, 768000), Pcm(16, 2, 96000), false},
      {"A-law at its rate", Coded(WAVE_FORMAT_ALAW, 8, 2, 8000, 2), Pcm(16, 1, 8000), true},
      {"A-law with a new rate", Coded(WAVE_FORMAT_ALAW, 8, 2, 8000, 2), Pcm(16, 2, 16000), false},
      {"float 32", Coded(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100, 8), Pcm(16, 2, 44100), true},
      {"float with a new rate", Coded(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 176400, 8), Pcm(16, 2, 88200), true},
      {"4-bit samples under the float tag", Coded(WAVE_FORMAT_IEEE_FLOAT, 4, 1, 8000, 256), Pcm(16, 1, 8000), false},
      {"GSM mono", Coded(WAVE_FORMAT_GSM610, 0, 1, 8000, 65), Pcm(16, 1, 8000), true},
      {"GSM stereo", Coded(WAVE_FORMAT_GSM610, 0, 2, 8000, 65), Pcm(16, 2, 8000), false},
      {"IMA block too small", Coded(WAVE_FORMAT_IMA_ADPCM, 4, 2, 8000, 6), Pcm(16, 2, 8000), false},
      {"MPEG layer 3", Coded(0x0055, 0, 2, 44100, 1), Pcm(16, 2, 44100), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Query(c.Src, c.Dst) == MMSYSERR_NOERROR, c.Offered) << c.What;
  }
}

TEST(AcmStream, SuggestsPcmAndHonoursFixedFields) {
  TAcmWaveFormat ima = Coded(WAVE_FORMAT_IMA_ADPCM, 4, 2, 22050, 1024);
  TAcmWaveFormat out{};
  out.wFormatTag = 1;
  // The tag is held fixed at PCM, and everything else is filled in. The suggestion must equal the
  // full Pcm record, byte for byte.
  ASSERT_EQ(acmFormatSuggest(nullptr, &ima, &out, sizeof(out), ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_NOERROR);
  EXPECT_EQ(std::memcmp(&out, &(const TAcmWaveFormat&)Pcm(16, 2, 22050), sizeof(out)), 0);

  // Out still holds the suggestion from above. Only the rate is now held fixed, and a decoder
  // cannot meet a new rate.
  out.nSamplesPerSec = 44100;
  EXPECT_EQ(acmFormatSuggest(nullptr, &ima, &out, sizeof(out), ACM_FORMATSUGGESTF_NSAMPLESPERSEC), ACMERR_NOTPOSSIBLE)
      << "a decoder does not change the rate";

  TAcmWaveFormat six = Pcm(24, 6, 48000);
  // With no fields fixed, six 24-bit channels are suggested as 16-bit stereo.
  ASSERT_EQ(acmFormatSuggest(nullptr, &six, &out, sizeof(out), 0), MMSYSERR_NOERROR);
  EXPECT_EQ(out.nChannels, 2);
  EXPECT_EQ(out.wBitsPerSample, 16);

  TAcmWaveFormat eight = Pcm(8, 1, 11025);
  out.wBitsPerSample = 16;
  // The 16 bits are held fixed, while the rate follows the 11025 Hz source.
  ASSERT_EQ(acmFormatSuggest(nullptr, &eight, &out, sizeof(out), ACM_FORMATSUGGESTF_WBITSPERSAMPLE), MMSYSERR_NOERROR);
  EXPECT_EQ(out.wBitsPerSample, 16);
  EXPECT_EQ(out.nSamplesPerSec, 11025u);
  // A size smaller than the record is refused before anything is written.
  EXPECT_EQ(acmFormatSuggest(nullptr, &eight, &out, 10, 0), MMSYSERR_INVALPARAM);
}

TEST(AcmStream, KeepsPartBlocksBackUntilTheEnd) {
  // Source frames are 4 bytes and destination frames are 2, so sizes halve one way and double the
  // other: 400 gives 200 and 200 gives 400.
  const TAcmWaveFormat src = Pcm(16, 2, 8000), dst = Pcm(8, 2, 8000);
  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, &src, &dst, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  uint32_t size = 0;
  ASSERT_EQ(acmStreamSize(stream, 400, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(size, 200u);
  ASSERT_EQ(acmStreamSize(stream, 200, &size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(size, 400u);

  std::vector<uint8_t> in(10, 0), out(100, 0xEE);
  TAcmStreamHeader header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = in.data();
  header.cbSrcLength = 10;
  header.pbDst = out.data();
  header.cbDstLength = 100;
  // Converting before the header is prepared fails.
  EXPECT_EQ(acmStreamConvert(stream, &header, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  // Ten bytes are two whole frames and half of a third.
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  // Of the ten bytes, 8 are used and 2 are kept back. The 8 bytes are two frames, which give 4
  // output bytes.
  EXPECT_EQ(header.cbSrcLengthUsed, 8u);
  EXPECT_EQ(header.cbDstLengthUsed, 4u);
  // At the end a part frame is used up (and dropped), so nothing stays behind.
  header.cbSrcLength = 2;
  // Two bytes are half a frame, and with END they count as used while producing no output.
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 2u);
  EXPECT_EQ(header.cbDstLengthUsed, 0u);
  // A destination too small for all of it takes only the blocks that fit.
  header.cbSrcLength = 10;
  header.cbDstLength = 3;
  // Three bytes hold only one 2-byte output frame, so one 4-byte source frame is used.
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 4u);
  EXPECT_EQ(header.cbDstLengthUsed, 2u);
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  // Unpreparing an already unprepared header fails.
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

TEST(AcmStream, MixesChannelsAndQuantises) {
  auto bytes16 = [](std::initializer_list<int16_t> s) {
    std::vector<uint8_t> b;
    for (int16_t v : s) { b.push_back(static_cast<uint8_t>(v & 0xFF)); b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF)); }
    return b;
  };
  const struct {
    const char* What;
    TAcmWaveFormat Src, Dst;
    std::vector<uint8_t> In, Out;
  } cases[] = {
      {"stereo to mono is the mean", Pcm(16, 2, 8000), Pcm(16, 1, 8000), bytes16({1000, 3000, -32768, -32768}),
       bytes16({2000, -32768})},
      {"mono to stereo doubles", Pcm(16, 1, 8000), Pcm(16, 2, 8000), bytes16({-5, 7}), bytes16({-5, -5, 7, 7})},
      // 5.1: left gets front left and half-power centre and back left, scaled so nothing clips.
      {"six channels to stereo", Pcm(16, 6, 8000), Pcm(16, 2, 8000),
       bytes16({32767, -32768, 32767, 32767, 32767, -32768}), bytes16({32767, -13573})},
      {"16 to 8 bits rounds", Pcm(16, 1, 8000), Pcm(8, 1, 8000), bytes16({127, 128, -129, 32767, -32768}),
       {128, 129, 127, 255, 0}},
      {"8 to 16 bits", Pcm(8, 1, 8000), Pcm(16, 1, 8000), {0, 128, 255}, bytes16({-32768, 0, 32512})},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    // Every input here is far shorter than the 4096-byte chunk, so it goes through in one call.
    ASSERT_TRUE(ConvertAll(&c.Src, &c.Dst, c.In, 4096, 0, out)) << c.What;
    EXPECT_EQ(out, c.Out) << c.What;
  }
}

}  // namespace

namespace {

// Format records with their codec data, as a WAV file's fmt chunk holds them.
std::vector<uint8_t> WithExtra(TAcmWaveFormat Format, std::vector<uint8_t> Extra) {
  // The codec bytes are appended right after the record, and cbSize says how many there are, the
  // way a WAV fmt chunk stores them.
  Format.cbSize = static_cast<uint16_t>(Extra.size());
  std::vector<uint8_t> bytes(sizeof(Format));
  std::memcpy(bytes.data(), &Format, sizeof(Format));
  bytes.insert(bytes.end(), Extra.begin(), Extra.end());
  return bytes;
}

TEST(AcmStream, GarbageDecodesWithoutHarm) {
  // The odd length leaves a part block or part sample at the end of every case.
  std::vector<uint8_t> noise(70001);
  uint32_t seed = 12345;
  // A fixed seed keeps the noise the same on every run. Each byte takes bits from above the low 16
  // of the generator.
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const struct {
    const char* What;
    std::vector<uint8_t> Format;
    size_t Frames;  // expected output frames for the noise
  } cases[] = {
      // 68 whole blocks of 1017 frames, then 369 bytes: a header and 45 groups of 8 per channel.
      {"IMA stereo", WithExtra(Coded(WAVE_FORMAT_IMA_ADPCM, 4, 2, 8000, 1024), {0xF9, 0x03}), 68 * 1017 + 361},
      // A coefficient count larger than the record holds falls back to the standard table;
      // predictor numbers beyond the table use the first one.
      {"MS ADPCM mono", WithExtra(Coded(WAVE_FORMAT_ADPCM, 4, 1, 8000, 256), {0xF4, 0x01, 0x40, 0x00}),
       273 * 500 + (2 * (113 - 7) + 2)},
      {"GSM", WithExtra(Coded(WAVE_FORMAT_GSM610, 0, 1, 8000, 65), {0x40, 0x01}), 1076 * 320},
      {"float", WithExtra(Coded(WAVE_FORMAT_IEEE_FLOAT, 32, 1, 8000, 4), {}), 70000 / 4},
  };
  for (const auto& c : cases) {
    // The output keeps the source's channel count at 8000 Hz, with 2 bytes per channel.
    const TAcmWaveFormat dst = Pcm(16, acmtest::AsFormat(c.Format)->nChannels, 8000);
    std::vector<uint8_t> out;
    // A chunk of 3000 bytes is no multiple of any block size here, so every case keeps bytes back
    // between calls.
    ASSERT_TRUE(ConvertAll(acmtest::AsFormat(c.Format), &dst, noise, 3000, 0, out)) << c.What;
    EXPECT_EQ(out.size(), c.Frames * dst.nBlockAlign) << c.What;
  }
}

}  // namespace

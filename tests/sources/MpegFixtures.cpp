/*
 * Builds test inputs. TMpegFixtures makes a private folder under /tmp and checks that sox and lame
 * can be found. Encode synthesizes a two-tone signal with sox and encodes it with lame through the
 * shell, caching each result by name. The destructor removes the folder and everything in it. Free
 * helpers read and write whole files and build the bytes of RIFF WAVE files and ID3v2 tags.
 */
#include "tests/sources/MpegFixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

bool HaveProgram(const char* Name) {
  // The shell's command -v exits with 0 only when the program is found.
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

void PutLe(std::vector<uint8_t>& Out, uint32_t Value, int Bytes) {
  // Writes the low byte first; for example 44100 in four bytes is 0x44 0xAC 0x00 0x00.
  for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

}  // namespace

TMpegFixtures::TMpegFixtures() {
  char pattern[] = "/tmp/tarq-mpeg-XXXXXX";
  // mkdtemp fills in the X's in place. If it fails, FDir stays empty and Available is false.
  if (mkdtemp(pattern) != nullptr) FDir = pattern;
  FAvailable = !FDir.empty() && HaveProgram("sox") && HaveProgram("lame");
}

TMpegFixtures::~TMpegFixtures() {
  std::error_code ignored;
  if (!FDir.empty()) std::filesystem::remove_all(FDir, ignored);
}

std::string TMpegFixtures::Encode(const std::string& Name, int Rate, int Channels, double Seconds,
                                  const std::string& LameOptions) {
  const std::string mp3 = Path(Name);
  // An existing file is returned as is, so each name is encoded once per folder.
  if (std::filesystem::exists(mp3)) return mp3;
  const std::string wav = Path(Name + ".wav");
  const std::string sox = "sox -n -r " + std::to_string(Rate) + " -c " + std::to_string(Channels) + " -b 16 '" + wav +
                          "' synth " + std::to_string(Seconds) + " sine 440 sine 1250 vol 0.5 2>/dev/null";
  const std::string lame = "lame --quiet " + LameOptions + " '" + wav + "' '" + mp3 + "'";
  // On failure the empty string tells callers that no fixture was made.
  if (std::system(sox.c_str()) != 0 || std::system(lame.c_str()) != 0) return std::string();
  std::filesystem::remove(wav);
  return mp3;
}

std::vector<uint8_t> ReadFileBytes(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& Name, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

std::vector<uint8_t> MakeWaveFile(uint16_t FormatTag, uint16_t Channels, uint32_t Rate, const std::vector<uint8_t>& Data) {
  std::vector<uint8_t> fmt;
  PutLe(fmt, FormatTag, 2);
  PutLe(fmt, Channels, 2);
  PutLe(fmt, Rate, 4);
  // PCM gets its real byte rate, for example 44100 × 2 × 2 = 176400. Any other tag gets a fixed
  // 16000 with block align 1 and 0 bits.
  PutLe(fmt, FormatTag == 1 ? Rate * Channels * 2 : 16000, 4);
  PutLe(fmt, FormatTag == 1 ? Channels * 2 : 1, 2);
  PutLe(fmt, FormatTag == 1 ? 16 : 0, 2);
  // The cbSize of 0 makes the format chunk 18 bytes long.
  PutLe(fmt, 0, 2);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WAVE", both chunk headers, both chunk bodies and the pad byte. Data of
  // 5000 bytes gives 4 + 8 + 18 + 8 + 5000 = 5038.
  PutLe(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + Data.size() + (Data.size() & 1)), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(out, static_cast<uint32_t>(fmt.size()), 4);
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLe(out, static_cast<uint32_t>(Data.size()), 4);
  out.insert(out.end(), Data.begin(), Data.end());
  // The pad byte keeps the chunk at even length but is left out of the data chunk size.
  if (Data.size() & 1) out.push_back(0);
  return out;
}

std::vector<uint8_t> MakeId3v2(uint32_t Size) {
  // "ID3", version 3, revision 0, no flags.
  std::vector<uint8_t> out = {'I', 'D', '3', 3, 0, 0};
  // The size goes out as four 7-bit groups, high group first. 100000 becomes 0x00 0x06 0x0D 0x20.
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((Size >> shift) & 0x7F));
  out.resize(out.size() + Size, 0);
  return out;
}

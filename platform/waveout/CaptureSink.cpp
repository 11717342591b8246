// The capture device: what the device hears goes into a WAV file. The file is written under a
// temporary name and renamed when the device closes, so an existing file is never left half
// written; frames dropped by a reset before they were heard are taken out again.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/waveout/ClockSink.h"
#include "platform/waveout/WaveOut.h"

namespace {

constexpr long kDataSizeOffset = 40;
constexpr long kHeaderBytes = 44;
// A fast render then writes to the file once per sixteen of the player's buffers instead of
// once per buffer, and a full disk still shows within a fraction of a second of playing.
constexpr size_t kFileBufferBytes = 64 * 1024;

void PutLE(std::string& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

std::string WaveHeader(const TWaveFormatEx& Format, uint32_t DataBytes) {
  std::string h = "RIFF";
  PutLE(h, 36 + DataBytes + (DataBytes & 1), 4);
  h += "WAVEfmt ";
  PutLE(h, 16, 4);
  PutLE(h, Format.wFormatTag, 2);
  PutLE(h, Format.nChannels, 2);
  PutLE(h, Format.nSamplesPerSec, 4);
  PutLE(h, Format.nAvgBytesPerSec, 4);
  PutLE(h, Format.nBlockAlign, 2);
  PutLE(h, Format.wBitsPerSample, 2);
  h += "data";
  PutLE(h, DataBytes, 4);
  return h;
}

class TCaptureSink : public TClockSink {
 public:
  TCaptureSink(const TWaveFormatEx& Format, bool Fast, std::string Path, FILE* File, std::unique_ptr<char[]> FileBuffer)
      : TClockSink(Format, !Fast),
        FFormat(Format),
        FPath(std::move(Path)),
        FTempPath(FPath + ".part"),
        FFileBuffer(std::move(FileBuffer)),
        FFile(File) {}

  ~TCaptureSink() override {
    std::string reason;
    Finish(reason);
  }

  static TSinkResult Create(const TWaveFormatEx& Format, const std::string& Path, bool Fast) {
    TSinkResult result;
    const std::string temp = Path + ".part";
    FILE* file = std::fopen(temp.c_str(), "wb");
    // The stream's buffer must outlive the stream, so the sink keeps it.
    auto buffer = std::make_unique<char[]>(kFileBufferBytes);
    if (file != nullptr) std::setvbuf(file, buffer.get(), _IOFBF, kFileBufferBytes);
    const std::string header = WaveHeader(Format, 0);
    if (file == nullptr || std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
      result.Error = MMSYSERR_ERROR;
      result.Reason = "cannot write the capture file " + Path + ": " + std::strerror(errno);
      if (file != nullptr) std::fclose(file), std::remove(temp.c_str());
      return result;
    }
    result.Sink = std::make_unique<TCaptureSink>(Format, Fast, Path, file, std::move(buffer));
    return result;
  }

  bool Finish(std::string& Reason) override {
    if (FFile == nullptr) return FOk;
    const std::string header = WaveHeader(FFormat, FDataBytes);
    bool ok = FOk;
    if (ok && (FDataBytes & 1)) ok = std::fseek(FFile, kHeaderBytes + FDataBytes, SEEK_SET) == 0 && std::fputc(0, FFile) != EOF;
    ok = ok && std::fseek(FFile, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), FFile) == header.size();
    ok = ok && std::fflush(FFile) == 0 && ftruncate(fileno(FFile), kHeaderBytes + FDataBytes + (FDataBytes & 1)) == 0;
    ok = (std::fclose(FFile) == 0) && ok;
    FFile = nullptr;
    ok = ok && std::rename(FTempPath.c_str(), FPath.c_str()) == 0;
    if (!ok) {
      if (FWriteError.empty()) FWriteError = std::strerror(errno);
      Reason = "cannot complete the capture file " + FPath + ": " + FWriteError;
      std::remove(FTempPath.c_str());
    }
    FOk = ok;
    return ok;
  }

 protected:
  bool Store(const char* Data, int64_t Frames) override {
    const size_t bytes = static_cast<size_t>(Frames) * FBlockAlign;
    if (FFile == nullptr || !FOk) return false;
    // Seeking flushes the stream's buffer, so it is done only after frames were taken back.
    const long end = kHeaderBytes + static_cast<long>(FDataBytes);
    if ((FFilePos != end && std::fseek(FFile, end, SEEK_SET) != 0) || std::fwrite(Data, 1, bytes, FFile) != bytes) {
      FWriteError = std::strerror(errno);
      FOk = false;
      FFilePos = -1;
      return false;
    }
    FDataBytes += static_cast<uint32_t>(bytes);
    FFilePos = end + static_cast<long>(bytes);
    return true;
  }

  void Unstore(int64_t Frames) override {
    const uint32_t bytes = static_cast<uint32_t>(Frames) * FBlockAlign;
    FDataBytes -= std::min(bytes, FDataBytes);
    // The stale tail is overwritten by later frames or cut off when the file is completed.
  }

 private:
  const TWaveFormatEx FFormat;
  const std::string FPath;
  const std::string FTempPath;
  std::unique_ptr<char[]> FFileBuffer;
  FILE* FFile;
  uint32_t FDataBytes = 0;
  long FFilePos = kHeaderBytes;  // where the stream writes next
  bool FOk = true;
  std::string FWriteError;  // the first failure, for the close to report
};

}  // namespace

TSinkResult CreateCaptureSink(const TWaveFormatEx& Format, const std::string& Path, bool Fast) {
  return TCaptureSink::Create(Format, Path, Fast);
}

#include "tools/render/RenderOutput.h"

#include <cstdlib>
#include <cstring>

#include "engine/Errors.h"

#if __has_include("engine/MMWaveOut.h")
#include "engine/MMWaveOut.h"
#include "platform/msgloop/MessageQueue.h"

bool RenderUsesWaveOut() { return true; }

void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path) {
  // The capture device writes what it plays; ",fast" takes away the real-time pacing.
  setenv("TARQ_AUDIO_DEVICE", ("capture:" + Path + ",fast").c_str(), 1);
  std::string error;
  TMMWaveOut out;
  out.OnError = [&](TComponent*) { error = "wave output failed (" + std::to_string(out.LastError()) + ")"; };
  out.SetInput(&Last);
  out.SetCallBackMode(cmThread);
  out.SetBufferSize(4096);
  out.SetNumBuffers(32);
  out.Start();
  PumpUntil([&] { return !out.InState(wosPlay); }, 24 * 3600 * 1000);
  PumpMessages();
  out.Close();
  if (!error.empty()) throw EMMWaveOutError(error);
}
#else
#include <fstream>
#include <vector>

#include "engine/SoundComponent.h"
#include "engine/WaveHeader.h"

bool RenderUsesWaveOut() { return false; }

namespace {

// Stands in for the wave output until it is part of the build: it drives the chain's life
// cycle the same way and pulls buffers of the same size until the source runs dry.
class TPullSink : public TMMCustomSoundComponent {
 public:
  bool HasOutputProperty() const override { return false; }
};

void PutU32(std::vector<char>& Out, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out[At + static_cast<size_t>(i)] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

std::vector<char> CanonicalHeader(const TWaveFormatEx& Format, uint32_t DataBytes) {
  std::vector<char> h(44, 0);
  std::memcpy(h.data(), "RIFF", 4);
  PutU32(h, 4, 36 + DataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  PutU32(h, 16, 16);
  std::memcpy(h.data() + 20, &Format, 16);
  std::memcpy(h.data() + 36, "data", 4);
  PutU32(h, 40, DataBytes);
  return h;
}

}  // namespace

void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path) {
  TPullSink sink;
  sink.SetInput(&Last);
  sink.SetBufferSize(4096);
  sink.Opened();
  if (sink.PWaveFormat() == nullptr) throw EMMWaveOutError("no format to play");
  const TWaveFormatEx format = *sink.PWaveFormat();
  std::ofstream file(Path, std::ios::binary | std::ios::trunc);
  file.write(CanonicalHeader(format, 0).data(), 44);
  sink.Started();
  PMMWaveHdr header = AllocWaveHeader(4096);
  uint32_t total = 0;
  bool more = true;
  while (more) {
    header->dwBufferLength = 4096;
    header->dwBytesRecorded = 0;
    more = false;
    sink.BufferLoad(header, more);
    file.write(header->lpData, header->dwBytesRecorded);
    total += header->dwBytesRecorded;
    if (header->dwBytesRecorded == 0) break;
  }
  FreeWaveHeader(header);
  sink.Stopped();
  sink.Closed();
  file.seekp(0);
  file.write(CanonicalHeader(format, total).data(), 44);
  if (!file.good()) throw EMMWaveOutError("cannot write " + Path);
}
#endif

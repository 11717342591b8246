#pragma once
// The chain source for the formats FFmpeg decodes (FLAC, Ogg, Opus, AAC/ALAC in MP4, AIFF,
// WavPack, Monkey's Audio, WMA, ...): 16-bit PCM at the file's rate, positions in samples.
#include <memory>
#include <string>

#include "engine/DSPComponent.h"
#include "platform/codecstream/CodecStream.h"

class TMMCodecFile : public TMMDSPComponent {
 public:
  explicit TMMCodecFile(TComponent* AOwner = nullptr);
  ~TMMCodecFile() override;

  bool HasInputProperty() const override { return false; }

  // Opens the file (an empty name closes it); raises EMMAudioError with the reason when the
  // content is not audio that can be decoded, and is then empty.
  void SetFileName(const std::string& Name);
  const std::string& FileName() const { return FFileName; }
  bool Empty() const { return !FStream.IsOpen(); }
  const TCodecStreamInfo& Info() const { return FStream.Info(); }

  // Samples per channel. The length grows when the decoder delivers more than the file said.
  int64_t LengthSamples() const { return FLength; }
  int64_t PositionSamples() const { return FStream.Position(); }
  void SetPositionSamples(int64_t Sample);
  // Why the song ended before its stated length, empty when it did not.
  const std::string& DamageText() const { return FStream.DamageText(); }

  void Opened() override;
  void Started() override;
  void Stopped() override;
  void Closed() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 private:
  // At the end of the data: back to the start when the header asks for another loop.
  bool LoopAtEnd(PMMWaveHdr Header);
  int32_t ReadBytes(char* Data, int32_t Bytes);

  TCodecStream FStream;
  std::string FFileName;
  TWaveFormatEx FFormat{};
  int64_t FLength = 0;
  int64_t FStartSample = 0;
  bool FFileStarted = false;
};

#pragma once
// One MPEG decoder instance of the decoder library, with the file it has loaded, what it
// knows about that file and the PCM format it delivers.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/WaveFormat.h"
#include "platform/mpegdec/MpegDec.h"

struct TTAGInfo {
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Year;
  std::string Comment;
  uint16_t Track = 0;  // the two bytes after the comment: a zero byte, then the track number
  uint8_t Genre = 0;
  uint8_t Reserved = 0;
};

// The fields of a 128-byte ID3v1 block (starting "TAG"), each cut at its end and trimmed.
void ID3v1ToTagInfo(const uint8_t* Tag, TTAGInfo& Info);

// The library's text for a result code; empty when it cannot describe the code.
std::string MpegErrorText(int32_t Code);
// Raises EMMMpegError with the library's text for a non-zero result.
void MpegCheck(int32_t Result);

class TMMMpeg {
 public:
  // Raises EMMMpegError when the decoder library cannot be loaded or refuses an instance.
  TMMMpeg();
  virtual ~TMMMpeg();
  TMMMpeg(const TMMMpeg&) = delete;
  TMMMpeg& operator=(const TMMMpeg&) = delete;

  // Called (sender only) whenever the library reports a change of the file or its information.
  std::function<void(TMMMpeg* Sender)> OnChange;

  TMpegHandle Handle() const { return FHandle; }
  void Assign(const TMMMpeg& Source);
  void FreeMpeg();

  std::string FileName() const;
  void SetFileName(const std::string& Value);
  int32_t TrailingHeader() const { return FTrailingHeader; }
  void SetTrailingHeader(int32_t Value);
  bool Exactposition() const { return FExactposition; }
  void SetExactposition(bool Value);
  TChannelMode ChannelMode() const;
  void SetChannelMode(TChannelMode Value);

  TMpegVersion Version() const { return Empty() ? v1 : FInfo.Version; }
  int32_t Layer() const { return Empty() ? 0 : FInfo.Layer; }
  TSampleMode Mode() const { return Empty() ? smStereo : FInfo.Mode; }
  int32_t BitRate() const { return Empty() ? 0 : FInfo.BitRate; }
  int32_t SampleRate() const { return FInfo.SampleRate; }
  int32_t PlayBackRate() const { return FInfo.PlaybackRate; }
  int32_t Frames() const { return FInfo.Frames; }
  int32_t Time() const { return FInfo.Time; }

  // The PCM the decoder delivers; nullptr while no file is loaded.
  PWaveFormatEx PWaveFormat() { return FHasFormat ? &FWaveFormat : nullptr; }

  int32_t Position() const;
  void SetPosition(int32_t Frame);
  bool Empty() const;
  bool Done() const;
  bool FileOpen() const { return FFileOpen; }
  int32_t TimePerFrame() const;
  int32_t BytesPerFrame() const;
  // Samples each frame delivers (per channel): 1152, 576 or 384.
  int32_t SamplesPerFrame() const;
  TMpegFileInfo GetFileInfo() const { return FInfo; }
  void SetFileOffset(int32_t Start, int32_t Length);
  void ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress);
  bool ReadID3Tag(TTAGInfo& Info) const;
  void SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User);

  void OpenFile();
  void CloseFile();
  void ResetFile();
  int32_t ReadDataBytes(void* Buffer, int32_t Bytes);

 protected:
  virtual void Changed();

 private:
  static void ChangeCallback(TMpegHandle Handle, uintptr_t User);
  void BuildWaveFormat();

  TMpegHandle FHandle = 0;
  int32_t FTrailingHeader = 0;
  bool FExactposition = false;
  bool FFileOpen = false;
  TMpegFileInfo FInfo{};
  TWaveFormatEx FWaveFormat{};
  bool FHasFormat = false;
};

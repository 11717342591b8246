/*
 * Declares one decoder instance: settings made before loading, the loaded file's window and
 * libmpg123 handle, and the read position. SetFileName closes any previous decoder, builds a
 * window over the file from the RIFF data chunk, offset and trailing-header settings, opens a
 * decoder and fills the file info. OpenFile must then succeed before ReadDataBytes delivers PCM. A
 * seek either decodes forward or restarts a fresh decoder, and reading, seeking and scanning all
 * share FOutSample, FDone and FFramesExact.
 */
#pragma once
// One decoder instance: the loaded file, what it holds, and decoding from a frame position.
#include <mutex>
#include <string>
#include <vector>

#include "platform/mpegdec/FrameHeader.h"
#include "platform/mpegdec/MpegDec.h"
#include "platform/mpegdec/WindowFile.h"

struct mpg123_handle_struct;

class TMpegStream {
 public:
  // Handle and User are passed back unchanged to Callback whenever the loaded file or its info
  // changes.
  TMpegStream(TMpegHandle Handle, TMpegChangeCallback Callback, uintptr_t User);
  ~TMpegStream();
  TMpegStream(const TMpegStream&) = delete;
  TMpegStream& operator=(const TMpegStream&) = delete;

  // Held by every entry point; re-entrant so the change callback may ask about the instance.
  std::recursive_mutex& Lock() { return FLock; }

  void SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User);
  void SetTrailingHeader(int32_t Value) { FTrailingHeader = Value; }
  // Start skips bytes into the audio data, past any RIFF header, and a Length of zero leaves the
  // window's end as it is; negatives count as zero, and both take effect on the next load.
  void SetFileOffset(int32_t Start, int32_t Length);
  void SetExactPosition(bool Value) { FExactPosition = Value; }

  int32_t SetFileName(const char* Name);
  void Clear();
  const std::string& FileName() const { return FFileName; }
  bool Empty() const { return !FLoaded; }
  int32_t GetFileInfo(TMpegFileInfo* Info) const;
  bool ReadID3Tag(void* Tag128) const;

  int32_t SetChannelMode(TChannelMode Mode);
  TChannelMode ChannelMode() const { return FChannelMode; }

  int32_t SetPosition(int32_t Frame);
  int32_t Position() const;
  int32_t OpenFile();
  int32_t CloseFile();
  int32_t ResetFile();
  // Returns the decoded bytes, rounded down to whole output sample frames, or a negated error
  // code.
  int32_t ReadDataBytes(void* Buffer, int32_t Bytes);
  bool Done() const { return FDone; }
  int32_t ScanFile(bool Full, uint32_t User, TMpegProgressCallback Progress);

 private:
  int32_t LoadFile(const char* Name);
  int32_t OpenDecoder();
  int32_t NewDecoder(mpg123_handle_struct*& Decoder, long& Rate, int& Channels);
  int32_t RestartDecoder();
  int32_t SeekToSample(int64_t Sample);
  bool SkipSamples(int64_t Samples);
  void CloseDecoder();
  void ReadInfo();
  static bool HeaderCountFits(const TStreamStart& Start, int64_t AudioEnd);
  void SetFrames(int64_t Frames);
  int64_t EstimatedFrames(int64_t AudioEnd) const;
  int32_t OutChannels() const;
  int32_t Decode(uint8_t* Out, int32_t Bytes);
  void ReduceChannels(const int16_t* Stereo, int32_t Frames, int16_t* Out) const;
  void CallDecodeHook(const uint8_t* Data, int32_t Bytes);
  void Notify();

  std::recursive_mutex FLock;
  const TMpegHandle FHandle;
  const TMpegChangeCallback FCallback;
  const uintptr_t FUser;
  TMpegDecodeCallback FDecodeCallback = nullptr;
  uintptr_t FDecodeUser = 0;

  int32_t FTrailingHeader = 0;
  int64_t FOffsetStart = 0;
  int64_t FOffsetLength = 0;
  bool FExactPosition = false;
  TChannelMode FChannelMode = cmBoth;

  std::string FFileName;
  TWindowFile FFile;
  mpg123_handle_struct* FDecoder = nullptr;
  bool FLoaded = false;
  bool FOpen = false;
  bool FDone = false;
  // True once the frame count comes from a header that fits the file, a clean frame scan or the
  // decoder's own scan; until then ScanFile may replace an estimate.
  bool FFramesExact = false;
  bool FNoReadAhead = false;
  TMpegFileInfo FInfo{};
  bool FHasTag = false;
  int32_t FDecoderChannels = 0;
  int32_t FSamplesPerFrame = 0;
  int32_t FSeekPreroll = 2;
  int64_t FAudioStart = 0;
  int64_t FOutSample = 0;  // stream sample the next delivered byte belongs to
  std::vector<int16_t> FScratch;
};

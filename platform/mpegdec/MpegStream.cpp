#include "platform/mpegdec/MpegStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mpegdec/ForeignContainer.h"
#include "platform/mpegdec/FrameHeader.h"
#include "platform/mpegdec/FrameScan.h"
#include "platform/mpegdec/Mpg123Library.h"
#include "platform/mpegdec/RiffWave.h"
#include "platform/mpegdec/StreamTags.h"

namespace {

ssize_t ReadCallback(void* Handle, void* Buffer, size_t Bytes) {
  return static_cast<ssize_t>(static_cast<TWindowFile*>(Handle)->Read(Buffer, static_cast<int64_t>(Bytes)));
}

off_t SeekCallback(void* Handle, off_t Offset, int Whence) {
  return static_cast<off_t>(static_cast<TWindowFile*>(Handle)->Seek(Offset, Whence));
}

// Only 16-bit output, mono or stereo, at any rate the library offers; narrowed to the
// stream's first format once it is known, so a stream that changes format mid-way is
// converted instead of changing what is delivered.
void AllowFormats(mpg123_handle* Decoder, long Rate, int Channels) {
  const TMpg123Api& api = Mpg123();
  api.mpg123_format_none(Decoder);
  if (Rate > 0) {
    api.mpg123_format(Decoder, Rate, Channels, MPG123_ENC_SIGNED_16);
    return;
  }
  const long* rates = nullptr;
  size_t count = 0;
  api.mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) api.mpg123_format(Decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

constexpr size_t kScratchSamples = 16 * 1152;

// Longest stream that may be a single frame (the longest frame, and a few tags' worth).
constexpr int64_t kOneFrameStream = 4096;

// Frames libmpg123 decodes silently in front of a seek target.
constexpr int kPreFrames = 2;
// After this many frames the synthesis filter's ring buffer is back in the same phase.
constexpr int64_t kPhaseFrames = 16;

// Frames before a target that hold its bit reservoir: the largest reservoir over the smallest
// main data a frame of this format can carry, and two more for the overlap of the filter bank.
int32_t SeekPreroll(const mpg123_frameinfo& Frame) {
  if (Frame.layer != 3) return 2;
  const bool mpeg1 = Frame.version == MPG123_1_0;
  const bool mono = Frame.mode == MPG123_M_MONO;
  const int reservoir = mpeg1 ? 511 : 255;
  const int smallest = (mpeg1 ? 144000 * 32 : 72000 * 8) / static_cast<int>(Frame.rate);
  const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const int mainData = std::max(1, smallest - 4 - sideInfo);
  return 2 + (reservoir + mainData - 1) / mainData;
}

}  // namespace

TMpegStream::TMpegStream(TMpegHandle Handle, TMpegChangeCallback Callback, uintptr_t User)
    : FHandle(Handle), FCallback(Callback), FUser(User) {}

TMpegStream::~TMpegStream() { CloseDecoder(); }

void TMpegStream::SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User) {
  FDecodeCallback = Callback;
  FDecodeUser = User;
}

void TMpegStream::SetFileOffset(int32_t Start, int32_t Length) {
  FOffsetStart = std::max(Start, 0);
  FOffsetLength = std::max(Length, 0);
}

void TMpegStream::Notify() {
  if (FCallback != nullptr) FCallback(FHandle, FUser);
}

void TMpegStream::CloseDecoder() {
  if (FDecoder != nullptr) {
    Mpg123().mpg123_delete(FDecoder);
    FDecoder = nullptr;
  }
  FFile.Close();
  FLoaded = FOpen = FDone = FFramesExact = FHasTag = false;
  FInfo = TMpegFileInfo{};
  FDecoderChannels = FSamplesPerFrame = 0;
  FAudioStart = FOutSample = 0;
}

void TMpegStream::Clear() {
  const bool had = FLoaded;
  CloseDecoder();
  FFileName.clear();
  if (had) Notify();
}

int32_t TMpegStream::SetFileName(const char* Name) {
  CloseDecoder();
  FFileName.clear();
  const int32_t result = LoadFile(Name);
  if (result != mpegOK) CloseDecoder();
  Notify();
  return result;
}

int32_t TMpegStream::LoadFile(const char* Name) {
  if (Name == nullptr || *Name == '\0') return mpegErrParam;
  if (!FFile.Open(Name)) return mpegErrOpenFile;
  int64_t start = 0;
  int64_t length = FFile.FileSize();
  const TRiffWaveData riff = ReadRiffWave(FFile.Fd());
  if (riff.IsRiffWave) {
    if (!riff.HasFormat || !riff.HasData || !IsMpegWaveTag(riff.FormatTag)) return mpegErrRiffNotMpeg;
    start = riff.DataOffset;
    length = riff.DataSize;
  }
  start += std::min(FOffsetStart, length);
  length -= std::min(FOffsetStart, length);
  if (FOffsetLength > 0) length = std::min(length, FOffsetLength);
  length = std::max<int64_t>(0, length - std::max(FTrailingHeader, 0));
  FFile.SetWindow(start, length);
  if (BeginsLikeForeignContainer(FFile)) return mpegErrNotMpeg;
  const int32_t result = OpenDecoder();
  if (result != mpegOK) return result;
  FFileName = Name;
  FLoaded = true;
  ReadInfo();
  if (FExactPosition || !FFramesExact) return ScanFile(false, 0, nullptr);
  return mpegOK;
}

int32_t TMpegStream::OpenDecoder() {
  mpg123_handle* decoder = nullptr;
  long rate = 0;
  int channels = 0;
  FNoReadAhead = false;
  int32_t result = NewDecoder(decoder, rate, channels);
  if (result == mpegErrNotMpeg && FFile.Length() <= kOneFrameStream) {
    // The decoder wants to see the next frame header before it trusts the first; a stream of
    // a single frame has none, so a short stream is given a second chance without that check.
    FNoReadAhead = true;
    result = NewDecoder(decoder, rate, channels);
  }
  if (result != mpegOK) return result;
  FDecoder = decoder;
  FDecoderChannels = channels;
  FSamplesPerFrame = Mpg123().mpg123_spf(FDecoder);
  FInfo.PlaybackRate = static_cast<int32_t>(rate);
  return mpegOK;
}

int32_t TMpegStream::NewDecoder(mpg123_handle*& Decoder, long& Rate, int& Channels) {
  const TMpg123Api& api = Mpg123();
  int error = MPG123_OK;
  Decoder = api.mpg123_new(nullptr, &error);
  if (Decoder == nullptr) return mpegErrNoMemory;
  // Frame k must deliver samples k * SamplesPerFrame onwards, so nothing is trimmed.
  api.mpg123_param(Decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  api.mpg123_param(Decoder, MPG123_ADD_FLAGS, MPG123_QUIET | (FNoReadAhead ? MPG123_NO_READAHEAD : 0), 0.0);
  api.mpg123_param(Decoder, MPG123_PREFRAMES, kPreFrames, 0.0);
  AllowFormats(Decoder, 0, 0);
  int encoding = 0;
  FFile.Seek(0, SEEK_SET);
  int32_t result = mpegOK;
  if (api.mpg123_replace_reader_handle(Decoder, ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
      api.mpg123_open_handle(Decoder, &FFile) != MPG123_OK) {
    result = mpegErrOpenFile;
  } else if (api.mpg123_getformat(Decoder, &Rate, &Channels, &encoding) != MPG123_OK || Rate <= 0 ||
             (Channels != 1 && Channels != 2) || api.mpg123_spf(Decoder) <= 0) {
    result = mpegErrNotMpeg;
  }
  if (result != mpegOK) {
    api.mpg123_delete(Decoder);
    Decoder = nullptr;
    return result;
  }
  AllowFormats(Decoder, Rate, Channels == 1 ? MPG123_MONO : MPG123_STEREO);
  return mpegOK;
}

void TMpegStream::ReadInfo() {
  const TMpg123Api& api = Mpg123();
  mpg123_frameinfo frame{};
  api.mpg123_info(FDecoder, &frame);
  FInfo.Version = frame.version == MPG123_1_0 ? v1 : v2LSF;
  FInfo.Layer = frame.layer;
  FInfo.SampleRate = static_cast<int32_t>(frame.rate);
  FInfo.Mode = static_cast<TSampleMode>(std::clamp<int>(frame.mode, smStereo, smSingleChannel));
  FInfo.TimePerFrame = FSamplesPerFrame * 1000.0 / FInfo.PlaybackRate;
  FSeekPreroll = SeekPreroll(frame);

  const TWindowReader read = [this](int64_t Offset, void* Buffer, int32_t Bytes) {
    return FFile.ReadAt(Offset, Buffer, Bytes);
  };
  const int64_t length = FFile.Length();
  uint8_t tag[128];
  FHasTag = length >= 128 && FFile.ReadAt(length - 128, tag, 128) && std::memcmp(tag, "TAG", 3) == 0;
  if (FHasTag) std::memcpy(FInfo.Tag, tag, sizeof tag);
  const int64_t audioEnd = TrailingTagsStart(read, length);
  // The first audio frame: past any ID3v2 tags, junk and the VBR header frame.
  TFrameHeader like;
  like.Version = frame.version == MPG123_1_0 ? 1 : frame.version == MPG123_2_0 ? 2 : 25;
  like.Layer = frame.layer;
  like.SampleRate = static_cast<int>(frame.rate);
  const TStreamStart start = FindStreamStart(read, audioEnd, like);
  FAudioStart = start.Found ? start.AudioStart : std::max<int64_t>(0, api.mpg123_framepos(FDecoder));
  bool variable = frame.vbr != MPG123_CBR;
  if (HeaderCountFits(start, audioEnd)) {
    FFramesExact = true;
    SetFrames(start.HeaderFrames);
  } else if (const TFrameScan scan = ScanFrames(read, FAudioStart, audioEnd, length, like); scan.Complete) {
    // Without a count to trust, the frames themselves tell the length, and whether their rate
    // varies. Past damage the decoder's own scan, which resyncs as the decoder does, decides;
    // it follows once the file is loaded.
    FFramesExact = !scan.Resynced;
    variable = scan.VariableRate;
    SetFrames((scan.Samples + FSamplesPerFrame - 1) / FSamplesPerFrame);
  } else {
    // Free format: the decoder's own scan makes this exact once the file is loaded.
    FFramesExact = false;
    SetFrames(EstimatedFrames(audioEnd));
  }
  if (variable) {
    FInfo.BitRate = 0;
  } else if (frame.bitrate > 0) {
    FInfo.BitRate = frame.bitrate;
  } else {  // free format: the rate the frame size stands for
    FInfo.BitRate = static_cast<int32_t>(std::lround(frame.framesize * 8.0 * frame.rate / FSamplesPerFrame / 1000.0));
  }
}

// A Xing/Info/VBRI count is trusted only when the bytes it counts are the bytes there are, to
// within one frame: tagging tools and cut downloads leave headers that describe other files.
bool TMpegStream::HeaderCountFits(const TStreamStart& Start, int64_t AudioEnd) {
  if (Start.HeaderFrames <= 0 || Start.HeaderBytes <= 0 || Start.HeaderStart < 0) return false;
  const int64_t present = AudioEnd - Start.HeaderStart;
  const int64_t perFrame = Start.HeaderBytes / Start.HeaderFrames + 1;
  return std::llabs(present - Start.HeaderBytes) <= perFrame;
}

int64_t TMpegStream::EstimatedFrames(int64_t AudioEnd) const {
  mpg123_frameinfo frame{};
  Mpg123().mpg123_info(FDecoder, &frame);
  const double bytesPerFrame = frame.bitrate > 0
      ? FSamplesPerFrame / 8.0 * frame.bitrate * 1000.0 / frame.rate
      : static_cast<double>(frame.framesize);
  if (bytesPerFrame <= 0) return 0;
  // Padding keeps a CBR stream within a byte or two of the average; a cut last frame, which
  // the decoder drops, does not count.
  return static_cast<int64_t>((std::max<int64_t>(0, AudioEnd - FAudioStart) + 2) / bytesPerFrame);
}

void TMpegStream::SetFrames(int64_t Frames) {
  Frames = std::clamp<int64_t>(Frames, 0, INT32_MAX);
  FInfo.Frames = static_cast<int32_t>(Frames);
  FInfo.Time = static_cast<int32_t>(std::min<double>(INT32_MAX, std::round(Frames * FInfo.TimePerFrame)));
}

int32_t TMpegStream::GetFileInfo(TMpegFileInfo* Info) const {
  if (Info == nullptr) return mpegErrParam;
  *Info = FInfo;
  return mpegOK;
}

bool TMpegStream::ReadID3Tag(void* Tag128) const {
  if (!FLoaded || !FHasTag || Tag128 == nullptr) return false;
  std::memcpy(Tag128, FInfo.Tag, sizeof FInfo.Tag);
  return true;
}

int32_t TMpegStream::SetChannelMode(TChannelMode Mode) {
  if (Mode > cmDownMix) return mpegErrParam;
  if (FOpen) return mpegErrIsOpen;
  FChannelMode = Mode;
  return mpegOK;
}

int32_t TMpegStream::OutChannels() const {
  return (FDecoderChannels == 1 || FChannelMode != cmBoth) ? 1 : 2;
}

int32_t TMpegStream::SetPosition(int32_t Frame) {
  if (!FLoaded) return mpegErrNoFile;
  return SeekToSample(static_cast<int64_t>(std::max(Frame, 0)) * FSamplesPerFrame);
}

// libmpg123 keeps the phase of its synthesis filter's ring buffer across seeks, and its
// floating-point sums differ in the last bit between phases; a frame also needs the bit
// reservoir of the frames before it. So a seek that must give exactly the samples of a straight
// decode starts a fresh decoder (phase as after opening) at a frame whose phase matches the
// target's, far enough back to refill the reservoir, and decodes forward to the target.
int32_t TMpegStream::SeekToSample(int64_t Sample) {
  const int64_t frame = Sample / FSamplesPerFrame;
  const int64_t current = FOutSample / FSamplesPerFrame;
  if (!FDone && Sample >= FOutSample && frame - current <= FSeekPreroll + kPhaseFrames) {
    // Close ahead: decoding on is cheaper and exact by itself.
    if (!SkipSamples(Sample - FOutSample)) FDone = true;
    return mpegOK;
  }
  int64_t start = frame - FSeekPreroll;
  start = start < kPreFrames ? 0 : kPreFrames + (start - kPreFrames) / kPhaseFrames * kPhaseFrames;
  const int32_t result = RestartDecoder();
  if (result != mpegOK) return result;
  FDone = false;
  FOutSample = start * FSamplesPerFrame;
  if (Mpg123().mpg123_seek(FDecoder, static_cast<off_t>(FOutSample), SEEK_SET) < 0 || !SkipSamples(Sample - FOutSample)) {
    // Past the last frame there is nothing to decode: the stream stands at its end.
    FOutSample = std::min<int64_t>(Sample, static_cast<int64_t>(FInfo.Frames) * FSamplesPerFrame);
    FDone = true;
  }
  return mpegOK;
}

int32_t TMpegStream::RestartDecoder() {
  const TMpg123Api& api = Mpg123();
  mpg123_handle* fresh = nullptr;
  long rate = 0;
  int channels = 0;
  const int32_t result = NewDecoder(fresh, rate, channels);
  if (result != mpegOK) return mpegErrSeek;
  if (rate != FInfo.PlaybackRate || channels != FDecoderChannels) {
    api.mpg123_delete(fresh);
    return mpegErrSeek;
  }
  // The frame offsets found so far spare the fresh decoder from reading its way there again.
  off_t* offsets = nullptr;
  off_t step = 0;
  size_t fill = 0;
  if (api.mpg123_index(FDecoder, &offsets, &step, &fill) == MPG123_OK && fill > 0)
    api.mpg123_set_index(fresh, offsets, step, fill);
  api.mpg123_delete(FDecoder);
  FDecoder = fresh;
  return mpegOK;
}

// Decodes and drops Samples (per channel) of the decoder's own output; false at the end.
bool TMpegStream::SkipSamples(int64_t Samples) {
  const TMpg123Api& api = Mpg123();
  if (FScratch.size() < kScratchSamples * 2) FScratch.resize(kScratchSamples * 2);
  int64_t bytes = Samples * FDecoderChannels * 2;
  while (bytes > 0) {
    size_t done = 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(bytes, static_cast<int64_t>(FScratch.size() * 2)));
    const int result = api.mpg123_read(FDecoder, reinterpret_cast<unsigned char*>(FScratch.data()), want, &done);
    bytes -= static_cast<int64_t>(done);
    FOutSample += static_cast<int64_t>(done) / (FDecoderChannels * 2);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return bytes <= 0;
    if (done == 0 && result == MPG123_OK) return false;
  }
  return true;
}

int32_t TMpegStream::Position() const {
  if (!FLoaded || FSamplesPerFrame <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(FOutSample / FSamplesPerFrame, INT32_MAX));
}

int32_t TMpegStream::OpenFile() {
  if (!FLoaded) return mpegErrNoFile;
  FOpen = true;
  return mpegOK;
}

int32_t TMpegStream::CloseFile() {
  FOpen = false;
  return mpegOK;
}

int32_t TMpegStream::ResetFile() {
  if (!FOpen) return mpegErrNotOpen;
  return SetPosition(0);
}

int32_t TMpegStream::ReadDataBytes(void* Buffer, int32_t Bytes) {
  if (!FLoaded) return -mpegErrNoFile;
  if (!FOpen) return -mpegErrNotOpen;
  if (Buffer == nullptr || Bytes < 0) return -mpegErrParam;
  const int32_t block = OutChannels() * 2;
  const int32_t got = Decode(static_cast<uint8_t*>(Buffer), Bytes - Bytes % block);
  FOutSample += got / block;
  // The frames are the length: a stream that outlasts the count it was given corrects it.
  // Quietly, as a change notification here would restart a playing chain.
  if (FOutSample > static_cast<int64_t>(FInfo.Frames) * FSamplesPerFrame)
    SetFrames((FOutSample + FSamplesPerFrame - 1) / FSamplesPerFrame);
  if (got > 0) CallDecodeHook(static_cast<uint8_t*>(Buffer), got);
  return got;
}

int32_t TMpegStream::Decode(uint8_t* Out, int32_t Bytes) {
  const TMpg123Api& api = Mpg123();
  const bool reduce = FDecoderChannels == 2 && OutChannels() == 1;
  if (reduce && FScratch.size() < kScratchSamples * 2) FScratch.resize(kScratchSamples * 2);
  int32_t got = 0;
  int idle = 0;
  while (got < Bytes && !FDone) {
    size_t done = 0;
    int result;
    if (reduce) {
      const size_t frames = std::min<size_t>((Bytes - got) / 2, kScratchSamples);
      result = api.mpg123_read(FDecoder, reinterpret_cast<unsigned char*>(FScratch.data()), frames * 4, &done);
      done -= done % 4;
      ReduceChannels(FScratch.data(), static_cast<int32_t>(done / 4), reinterpret_cast<int16_t*>(Out + got));
      done /= 2;
    } else {
      result = api.mpg123_read(FDecoder, Out + got, static_cast<size_t>(Bytes - got), &done);
    }
    got += static_cast<int32_t>(done);
    // A decoder that keeps answering with nothing has nothing more to give.
    idle = done > 0 ? 0 : idle + 1;
    if ((result == MPG123_OK || result == MPG123_NEW_FORMAT) && idle < 64) continue;
    // The end, or damage the decoder cannot get past: what was decoded is the stream.
    FDone = true;
  }
  return got;
}

void TMpegStream::ReduceChannels(const int16_t* Stereo, int32_t Frames, int16_t* Out) const {
  switch (FChannelMode) {
    case cmLeft:
      for (int32_t i = 0; i < Frames; ++i) Out[i] = Stereo[2 * i];
      break;
    case cmRight:
      for (int32_t i = 0; i < Frames; ++i) Out[i] = Stereo[2 * i + 1];
      break;
    default:
      for (int32_t i = 0; i < Frames; ++i) Out[i] = static_cast<int16_t>((Stereo[2 * i] + Stereo[2 * i + 1]) >> 1);
      break;
  }
}

void TMpegStream::CallDecodeHook(const uint8_t* Data, int32_t Bytes) {
  if (FDecodeCallback == nullptr) return;
  int32_t values[kMpegDecodeValues];
  const int32_t channels = OutChannels();
  const auto* samples = reinterpret_cast<const int16_t*>(Data);
  const int32_t total = Bytes / 2;
  for (int32_t at = 0; at < total;) {
    const int32_t count = std::min(kMpegDecodeValues - 1 - (kMpegDecodeValues - 1) % channels, total - at);
    values[0] = count;
    for (int32_t i = 0; i < count; ++i) values[1 + i] = samples[at + i];
    FDecodeCallback(values, channels, FDecodeUser);
    at += count;
  }
}

int32_t TMpegStream::ScanFile(bool Full, uint32_t User, TMpegProgressCallback Progress) {
  if (!FLoaded) return mpegErrNoFile;
  if (!Full && FFramesExact) return mpegOK;
  if (Progress != nullptr && !Progress(0, User)) return mpegErrScanAborted;
  const TMpg123Api& api = Mpg123();
  if (api.mpg123_scan(FDecoder) != MPG123_OK) return mpegErrDecode;
  const off_t frames = api.mpg123_framelength(FDecoder);
  if (frames < 0) return mpegErrDecode;
  FFramesExact = true;
  SetFrames(frames);
  // The scan leaves the decoder elsewhere; come back to the sample we were at.
  const bool wasDone = FDone;
  FDone = true;  // never "close ahead": the scan moved the decoder
  SeekToSample(FOutSample);
  FDone = FDone || wasDone;
  if (Progress != nullptr) Progress(100, User);
  Notify();
  return mpegOK;
}

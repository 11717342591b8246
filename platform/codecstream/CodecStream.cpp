#include "platform/codecstream/CodecStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/codecstream/FfmpegLibrary.h"
#include "platform/codecstream/FrameSamples.h"
#include "platform/codecstream/StreamLength.h"

namespace {

// A damaged packet is passed over; this many in a row means there is nothing more to decode.
constexpr int kMaxBadPackets = 64;

std::string ErrorText(int Code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(Code, text, sizeof text);
  return text;
}

struct TFormatCloser {
  void operator()(AVFormatContext* C) const { Av().avformat_close_input(&C); }
};
struct TCodecCloser {
  void operator()(AVCodecContext* C) const { Av().avcodec_free_context(&C); }
};
struct TPacketFree {
  void operator()(AVPacket* P) const { Av().av_packet_free(&P); }
};
struct TFrameFree {
  void operator()(AVFrame* F) const { Av().av_frame_free(&F); }
};

// A WAVE file written big-endian ("RIFX"): this FFmpeg reads its header but takes its samples
// for little-endian ones.
bool IsRifx(const AVFormatContext& Format, const std::string& Path) {
  char mark[4] = {};
  std::ifstream file(Path, std::ios::binary);
  return std::strcmp(Format.iformat->name, "wav") == 0 && file.read(mark, 4) && std::memcmp(mark, "RIFX", 4) == 0;
}

AVCodecID BigEndianPcm(AVCodecID Id) {
  switch (Id) {
    case AV_CODEC_ID_PCM_S16LE: return AV_CODEC_ID_PCM_S16BE;
    case AV_CODEC_ID_PCM_S24LE: return AV_CODEC_ID_PCM_S24BE;
    case AV_CODEC_ID_PCM_S32LE: return AV_CODEC_ID_PCM_S32BE;
    case AV_CODEC_ID_PCM_F32LE: return AV_CODEC_ID_PCM_F32BE;
    case AV_CODEC_ID_PCM_F64LE: return AV_CODEC_ID_PCM_F64BE;
    default: return Id;
  }
}

// FFmpeg's own Opus decoder strays from the reference decoder by hundreds of steps in places;
// where FFmpeg wraps libopus, that is what plays.
const AVCodec* PreferredDecoder(AVCodecID Id) {
  if (Id == AV_CODEC_ID_OPUS) {
    if (const AVCodec* reference = Av().avcodec_find_decoder_by_name("libopus")) return reference;
  }
  return Av().avcodec_find_decoder(Id);
}

bool IsLossless(AVCodecID Id) {
  const AVCodecDescriptor* d = Av().avcodec_descriptor_get(Id);
  return d != nullptr && (d->props & AV_CODEC_PROP_LOSSLESS) != 0 && (d->props & AV_CODEC_PROP_LOSSY) == 0;
}

// The samples the decoder was told to leave out of Frame: priming at the start, padding at the end.
void SkipSamples(const AVFrame& Frame, int64_t& Start, int64_t& End) {
  const AVFrameSideData* data = Av().av_frame_get_side_data(&Frame, AV_FRAME_DATA_SKIP_SAMPLES);
  Start = End = 0;
  if (data == nullptr || data->size < 8) return;
  Start = AV_RL32(data->data);
  End = AV_RL32(data->data + 4);
}

}  // namespace

struct TCodecStream::TState {
  std::unique_ptr<AVFormatContext, TFormatCloser> Format;
  std::unique_ptr<AVCodecContext, TCodecCloser> Codec;
  std::unique_ptr<AVPacket, TPacketFree> Packet{Av().av_packet_alloc()};
  std::unique_ptr<AVFrame, TFrameFree> Frame{Av().av_frame_alloc()};
  int StreamIndex = -1;
  AVRational TimeBase{1, 1};
  TCodecStreamInfo Info;
  // Decoded samples not yet read, and where in them the next read starts.
  std::vector<int16_t> Pending;
  std::vector<int16_t> Decoded;  // one frame's samples, before the trims
  size_t PendingAt = 0;
  int64_t PendingSample = 0;  // the sample Pending[PendingAt] belongs to
  int64_t OriginPts = AV_NOPTS_VALUE;  // the first decoded sample's time stamp
  int64_t DropUntil = 0;               // after a seek: samples before this are not delivered
  // Containers that state the song's length exactly; the decoders pad their last frame.
  bool CutAtLength = false;
  bool InputDone = false;
  bool Ended = false;
  std::string Damage;

  int64_t SampleOf(int64_t Pts) const {
    return Av().av_rescale_q(Pts - OriginPts, TimeBase, AVRational{1, Info.SampleRate});
  }
  int64_t PtsOf(int64_t Sample) const {
    return OriginPts + Av().av_rescale_q(Sample, AVRational{1, Info.SampleRate}, TimeBase);
  }
  bool OpenContainer(const std::string& Path, std::string& Error);
  bool OpenDecoder(const std::string& Path, std::string& Error);
  void FillInfo(const std::string& Path);
  int ReceiveFrame();
  bool DecodeNext();
  bool TakeFrame();
};

bool TCodecStream::TState::OpenContainer(const std::string& Path, std::string& Error) {
  AVFormatContext* format = nullptr;
  int result = Av().avformat_open_input(&format, Path.c_str(), nullptr, nullptr);
  if (result < 0) {
    Error = "not a readable audio file (" + ErrorText(result) + ")";
    return false;
  }
  Format.reset(format);
  result = Av().avformat_find_stream_info(format, nullptr);
  if (result < 0) {
    Error = "the file's streams cannot be read (" + ErrorText(result) + ")";
    return false;
  }
  StreamIndex = Av().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (StreamIndex < 0) {
    Error = "the file holds no audio";
    return false;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i)
    format->streams[i]->discard = static_cast<int>(i) == StreamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  TimeBase = format->streams[StreamIndex]->time_base;
  return true;
}

bool TCodecStream::TState::OpenDecoder(const std::string& Path, std::string& Error) {
  AVCodecParameters* parameters = Format->streams[StreamIndex]->codecpar;
  if (IsRifx(*Format, Path)) parameters->codec_id = BigEndianPcm(parameters->codec_id);
  const AVCodec* decoder = PreferredDecoder(parameters->codec_id);
  if (decoder == nullptr) {
    Error = std::string("no decoder for ") + Av().avcodec_get_name(parameters->codec_id);
    return false;
  }
  Codec.reset(Av().avcodec_alloc_context3(decoder));
  if (!Codec || Av().avcodec_parameters_to_context(Codec.get(), parameters) < 0) {
    Error = "out of memory";
    return false;
  }
  Codec->pkt_timebase = TimeBase;
  // Start and end trims are applied here (TakeFrame), so they follow one rule for all containers.
  Codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  const int result = Av().avcodec_open2(Codec.get(), decoder, nullptr);
  if (result < 0) {
    Error = std::string("the ") + decoder->name + " decoder refuses the stream (" + ErrorText(result) + ")";
    return false;
  }
  return true;
}

void TCodecStream::TState::FillInfo(const std::string& Path) {
  const AVStream* stream = Format->streams[StreamIndex];
  const AVCodecParameters* parameters = stream->codecpar;
  Info.CodecName = Av().avcodec_get_name(parameters->codec_id);
  Info.ContainerName = Format->iformat->name;
  Info.SampleRate = Codec->sample_rate;
  Info.SourceChannels = Codec->ch_layout.nb_channels;
  Info.Channels = Info.SourceChannels == 1 ? 1 : 2;
  Info.Lossless = IsLossless(parameters->codec_id);
  if (Info.Lossless) {
    Info.SourceBits = parameters->bits_per_raw_sample > 0 ? parameters->bits_per_raw_sample
                                                          : Av().av_get_bytes_per_sample(Codec->sample_fmt) * 8;
  }
  Info.BitRate = static_cast<int32_t>(std::clamp<int64_t>(
      parameters->bit_rate > 0 ? parameters->bit_rate : Format->bit_rate, 0, INT32_MAX));
  if (Info.SampleRate <= 0) return;
  const TStreamLength length = FindStreamLength(Path, *Format, StreamIndex, Info.SampleRate);
  Info.Length = length.Samples;
  CutAtLength = length.EndsThere;
}

// One decoded frame into Frame: 0, AVERROR(EAGAIN) when the decoder wants input, AVERROR_EOF.
int TCodecStream::TState::ReceiveFrame() {
  int badPackets = 0;
  for (;;) {
    const int received = Av().avcodec_receive_frame(Codec.get(), Frame.get());
    if (received != AVERROR(EAGAIN)) return received;
    if (InputDone) return AVERROR_EOF;
    const int read = Av().av_read_frame(Format.get(), Packet.get());
    if (read < 0) {
      InputDone = true;
      if (read != AVERROR_EOF && read != AVERROR(EIO)) Damage = "the file ends in damaged data (" + ErrorText(read) + ")";
      Av().avcodec_send_packet(Codec.get(), nullptr);  // drain what the decoder still holds
      continue;
    }
    if (Packet->stream_index == StreamIndex) {
      const int sent = Av().avcodec_send_packet(Codec.get(), Packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (++badPackets >= kMaxBadPackets) {
          Damage = "too much damaged data (" + ErrorText(sent) + ")";
          Av().av_packet_unref(Packet.get());
          return AVERROR_EOF;
        }
      } else {
        badPackets = 0;
      }
    }
    Av().av_packet_unref(Packet.get());
  }
}

// Appends the frame in Frame to Pending, keeping only samples 0 .. Length-1 of the song (when the
// container states its end) and, after a seek, none before the target.
bool TCodecStream::TState::TakeFrame() {
  if (Frame->sample_rate != Info.SampleRate) {
    Damage = "the sample rate changes inside the file";
    return false;
  }
  int64_t skipStart = 0, skipEnd = 0;
  SkipSamples(*Frame, skipStart, skipEnd);
  const int64_t pts = Frame->best_effort_timestamp;
  const int64_t waiting = static_cast<int64_t>((Pending.size() - PendingAt) / Info.Channels);
  if (OriginPts == AV_NOPTS_VALUE)
    OriginPts = (pts != AV_NOPTS_VALUE ? pts : 0) + Av().av_rescale_q(skipStart, AVRational{1, Info.SampleRate}, TimeBase);
  // Frames without a time stamp follow on from the one before.
  const int64_t first = pts != AV_NOPTS_VALUE ? SampleOf(pts) : PendingSample + waiting;
  Decoded.clear();
  if (!AppendFrameSamples(*Frame, Info.Channels, Decoded)) {
    Damage = "the decoder delivers samples of an unknown kind";
    return false;
  }
  const int64_t count = static_cast<int64_t>(Decoded.size() / Info.Channels);
  int64_t from = std::max<int64_t>({0, -first, DropUntil - first});
  int64_t to = CutAtLength ? std::min(count, Info.Length - first) : count - std::min(skipEnd, count);
  if (from >= to) return true;
  if (waiting == 0) {
    Pending.clear();
    PendingAt = 0;
    PendingSample = first + from;
  }
  Pending.insert(Pending.end(), Decoded.begin() + from * Info.Channels, Decoded.begin() + to * Info.Channels);
  return true;
}

bool TCodecStream::TState::DecodeNext() {
  while (!Ended) {
    const int result = ReceiveFrame();
    if (result < 0) {
      if (result != AVERROR_EOF && Damage.empty()) Damage = "the decoder gives up (" + ErrorText(result) + ")";
      Ended = true;
      return false;
    }
    const bool taken = TakeFrame();
    Av().av_frame_unref(Frame.get());
    if (!taken) {
      Ended = true;
      return false;
    }
    if (Pending.size() > PendingAt) return true;
  }
  return false;
}

TCodecStream::TCodecStream() = default;
TCodecStream::~TCodecStream() = default;

bool TCodecStream::Open(const std::string& Path, std::string& Error) {
  Close();
  if (!LoadFfmpeg(Error)) return false;
  auto state = std::make_unique<TState>();
  if (!state->Packet || !state->Frame) {
    Error = "out of memory";
    return false;
  }
  if (!state->OpenContainer(Path, Error) || !state->OpenDecoder(Path, Error)) return false;
  state->FillInfo(Path);
  if (state->Info.SampleRate <= 0 || state->Info.SourceChannels <= 0) {
    Error = "the audio stream names no sample rate or channels";
    return false;
  }
  // A file whose first samples cannot be decoded is refused now, not when it should play.
  if (!state->DecodeNext()) {
    Error = state->Damage.empty() ? "the file holds no decodable audio" : state->Damage;
    return false;
  }
  F = std::move(state);
  return true;
}

void TCodecStream::Close() { F.reset(); }

bool TCodecStream::IsOpen() const { return F != nullptr; }

const TCodecStreamInfo& TCodecStream::Info() const {
  static const TCodecStreamInfo none;
  return F ? F->Info : none;
}

int32_t TCodecStream::Read(int16_t* Out, int32_t Frames) {
  if (!F || Out == nullptr || Frames <= 0) return 0;
  const int32_t channels = F->Info.Channels;
  int32_t done = 0;
  while (done < Frames) {
    if (F->Pending.size() <= F->PendingAt && !F->DecodeNext()) break;
    const size_t available = (F->Pending.size() - F->PendingAt) / channels;
    const size_t take = std::min<size_t>(available, static_cast<size_t>(Frames - done));
    std::memcpy(Out + static_cast<size_t>(done) * channels, F->Pending.data() + F->PendingAt,
                take * channels * sizeof(int16_t));
    F->PendingAt += take * channels;
    F->PendingSample += static_cast<int64_t>(take);
    done += static_cast<int32_t>(take);
  }
  return done;
}

bool TCodecStream::Seek(int64_t Sample) {
  if (!F) return false;
  Sample = std::max<int64_t>(Sample, 0);
  const AVStream* stream = F->Format->streams[F->StreamIndex];
  // Lossy decoders need some samples before the target to settle (Opus names how many).
  const int64_t preroll = std::max<int64_t>(stream->codecpar->seek_preroll, 0);
  const int64_t target = F->PtsOf(std::max<int64_t>(Sample - preroll, 0));
  if (Av().av_seek_frame(F->Format.get(), F->StreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      Av().av_seek_frame(F->Format.get(), F->StreamIndex, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  Av().avcodec_flush_buffers(F->Codec.get());
  F->Pending.clear();
  F->PendingAt = 0;
  F->PendingSample = 0;
  F->DropUntil = Sample;
  F->InputDone = F->Ended = false;
  F->Damage.clear();
  // Samples land where their time stamps put them: the first frame that reaches the target is
  // cut there and places the rest.
  F->DecodeNext();
  F->DropUntil = 0;
  if (F->Ended && F->Pending.size() <= F->PendingAt) F->PendingSample = std::max(F->PendingSample, Sample);
  return true;
}

int64_t TCodecStream::Position() const { return F ? F->PendingSample : 0; }

const std::string& TCodecStream::DamageText() const {
  static const std::string none;
  return F ? F->Damage : none;
}

bool IsCodecStreamFile(const std::string& Path) {
  TCodecStream stream;
  std::string error;
  return stream.Open(Path, error);
}

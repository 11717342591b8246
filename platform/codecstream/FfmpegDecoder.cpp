#include "platform/codecstream/StreamDecoder.h"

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

class TFfmpegDecoder final : public TStreamDecoder {
 public:
  bool Open(const std::string& Path, std::string& Error);
  const TCodecStreamInfo& Info() const override { return StreamInfo; }
  int32_t Read(int16_t* Out, int32_t Frames) override;
  bool Seek(int64_t Sample) override;
  int64_t Position() const override { return PendingSample; }
  const std::string& DamageText() const override { return Damage; }

 private:
  std::unique_ptr<AVFormatContext, TFormatCloser> Format;
  std::unique_ptr<AVCodecContext, TCodecCloser> Codec;
  std::unique_ptr<AVPacket, TPacketFree> Packet{Av().av_packet_alloc()};
  std::unique_ptr<AVFrame, TFrameFree> Frame{Av().av_frame_alloc()};
  int StreamIndex = -1;
  AVRational TimeBase{1, 1};
  TCodecStreamInfo StreamInfo;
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
    return Av().av_rescale_q(Pts - OriginPts, TimeBase, AVRational{1, StreamInfo.SampleRate});
  }
  int64_t PtsOf(int64_t Sample) const {
    return OriginPts + Av().av_rescale_q(Sample, AVRational{1, StreamInfo.SampleRate}, TimeBase);
  }
  bool OpenContainer(const std::string& Path, std::string& Error);
  bool OpenDecoder(const std::string& Path, std::string& Error);
  void FillInfo(const std::string& Path);
  int ReceiveFrame();
  bool DecodeNext();
  bool TakeFrame();
};

bool TFfmpegDecoder::OpenContainer(const std::string& Path, std::string& Error) {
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

bool TFfmpegDecoder::OpenDecoder(const std::string& Path, std::string& Error) {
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

void TFfmpegDecoder::FillInfo(const std::string& Path) {
  const AVStream* stream = Format->streams[StreamIndex];
  const AVCodecParameters* parameters = stream->codecpar;
  StreamInfo.CodecName = Av().avcodec_get_name(parameters->codec_id);
  StreamInfo.ContainerName = Format->iformat->name;
  StreamInfo.SampleRate = Codec->sample_rate;
  StreamInfo.SourceChannels = Codec->ch_layout.nb_channels;
  StreamInfo.Channels = StreamInfo.SourceChannels == 1 ? 1 : 2;
  StreamInfo.Lossless = IsLossless(parameters->codec_id);
  if (StreamInfo.Lossless) {
    StreamInfo.SourceBits = parameters->bits_per_raw_sample > 0 ? parameters->bits_per_raw_sample
                                                          : Av().av_get_bytes_per_sample(Codec->sample_fmt) * 8;
  }
  StreamInfo.BitRate = static_cast<int32_t>(std::clamp<int64_t>(
      parameters->bit_rate > 0 ? parameters->bit_rate : Format->bit_rate, 0, INT32_MAX));
  if (StreamInfo.SampleRate <= 0) return;
  const TStreamLength length = FindStreamLength(Path, *Format, StreamIndex, StreamInfo.SampleRate);
  StreamInfo.Length = length.Samples;
  CutAtLength = length.EndsThere;
}

// One decoded frame into Frame: 0, AVERROR(EAGAIN) when the decoder wants input, AVERROR_EOF.
int TFfmpegDecoder::ReceiveFrame() {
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
bool TFfmpegDecoder::TakeFrame() {
  if (Frame->sample_rate != StreamInfo.SampleRate) {
    Damage = "the sample rate changes inside the file";
    return false;
  }
  int64_t skipStart = 0, skipEnd = 0;
  SkipSamples(*Frame, skipStart, skipEnd);
  const int64_t pts = Frame->best_effort_timestamp;
  const int64_t waiting = static_cast<int64_t>((Pending.size() - PendingAt) / StreamInfo.Channels);
  if (OriginPts == AV_NOPTS_VALUE)
    OriginPts = (pts != AV_NOPTS_VALUE ? pts : 0) + Av().av_rescale_q(skipStart, AVRational{1, StreamInfo.SampleRate}, TimeBase);
  // Frames without a time stamp follow on from the one before.
  const int64_t first = pts != AV_NOPTS_VALUE ? SampleOf(pts) : PendingSample + waiting;
  Decoded.clear();
  if (!AppendFrameSamples(*Frame, StreamInfo.Channels, Decoded)) {
    Damage = "the decoder delivers samples of an unknown kind";
    return false;
  }
  const int64_t count = static_cast<int64_t>(Decoded.size() / StreamInfo.Channels);
  int64_t from = std::max<int64_t>({0, -first, DropUntil - first});
  int64_t to = CutAtLength ? std::min(count, StreamInfo.Length - first) : count - std::min(skipEnd, count);
  if (from >= to) return true;
  if (waiting == 0) {
    Pending.clear();
    PendingAt = 0;
    PendingSample = first + from;
  }
  Pending.insert(Pending.end(), Decoded.begin() + from * StreamInfo.Channels, Decoded.begin() + to * StreamInfo.Channels);
  return true;
}

bool TFfmpegDecoder::DecodeNext() {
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

bool TFfmpegDecoder::Open(const std::string& Path, std::string& Error) {
  if (!Packet || !Frame) {
    Error = "out of memory";
    return false;
  }
  if (!OpenContainer(Path, Error) || !OpenDecoder(Path, Error)) return false;
  FillInfo(Path);
  if (StreamInfo.SampleRate <= 0 || StreamInfo.SourceChannels <= 0) {
    Error = "the audio stream names no sample rate or channels";
    return false;
  }
  // A file whose first samples cannot be decoded is refused now, not when it should play.
  if (!DecodeNext()) {
    Error = Damage.empty() ? "the file holds no decodable audio" : Damage;
    return false;
  }
  return true;
}

int32_t TFfmpegDecoder::Read(int16_t* Out, int32_t Frames) {
  return ReadPending(Pending, PendingAt, PendingSample, StreamInfo.Channels, Out, Frames, [this] { return DecodeNext(); });
}

bool TFfmpegDecoder::Seek(int64_t Sample) {
  Sample = std::max<int64_t>(Sample, 0);
  const AVStream* stream = Format->streams[StreamIndex];
  // Lossy decoders need some samples before the target to settle (Opus names how many).
  const int64_t preroll = std::max<int64_t>(stream->codecpar->seek_preroll, 0);
  const int64_t target = PtsOf(std::max<int64_t>(Sample - preroll, 0));
  if (Av().av_seek_frame(Format.get(), StreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      Av().av_seek_frame(Format.get(), StreamIndex, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  Av().avcodec_flush_buffers(Codec.get());
  Pending.clear();
  PendingAt = 0;
  PendingSample = 0;
  DropUntil = Sample;
  InputDone = Ended = false;
  Damage.clear();
  // Samples land where their time stamps put them: the first frame that reaches the target is
  // cut there and places the rest.
  DecodeNext();
  DropUntil = 0;
  if (Ended && Pending.size() <= PendingAt) PendingSample = std::max(PendingSample, Sample);
  return true;
}

}  // namespace

std::unique_ptr<TStreamDecoder> OpenFfmpegDecoder(const std::string& Path, std::string& Error) {
  if (!LoadFfmpeg(Error)) return nullptr;  // the decoder's members are made through the library
  auto decoder = std::make_unique<TFfmpegDecoder>();
  if (!decoder->Open(Path, Error)) return nullptr;
  return decoder;
}

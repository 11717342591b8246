#include "platform/codecstream/StreamLength.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/codecstream/FfmpegLibrary.h"

namespace {

bool IsContainer(const AVFormatContext& Format, const char* Name) {
  return std::strstr(Format.iformat->name, Name) != nullptr;
}

// iTunes' gapless record: " 00000000 PRIMING PADDING LENGTH ..." in hexadecimal.
int64_t ITunesGaplessLength(const AVFormatContext& Format) {
  const AVDictionaryEntry* entry = Av().av_dict_get(Format.metadata, "iTunSMPB", nullptr, 0);
  unsigned zero = 0, priming = 0, padding = 0;
  unsigned long long length = 0;
  if (entry == nullptr || std::sscanf(entry->value, " %x %x %x %llx", &zero, &priming, &padding, &length) != 4) return 0;
  return static_cast<int64_t>(length);
}

// An ADTS frame names its own size in its header: a packet shorter than that was cut off with the
// file's end, and the decoder gives nothing for it.
bool IsCutOffAdtsFrame(const AVPacket& Packet) {
  if (Packet.size < 7 || Packet.data[0] != 0xFF || (Packet.data[1] & 0xF6) != 0xF0) return false;
  const int frameLength = (Packet.data[3] & 0x03) << 11 | Packet.data[4] << 3 | Packet.data[5] >> 5;
  return Packet.size < frameLength;
}

// Reads every packet of the stream without decoding and adds up their durations.
int64_t PacketSamples(const std::string& Path, int StreamIndex, int32_t SampleRate) {
  AVFormatContext* raw = nullptr;
  if (Av().avformat_open_input(&raw, Path.c_str(), nullptr, nullptr) < 0) return 0;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(raw, [](AVFormatContext* F) { Av().avformat_close_input(&F); });
  if (Av().avformat_find_stream_info(raw, nullptr) < 0 || StreamIndex >= static_cast<int>(raw->nb_streams)) return 0;
  const AVRational base = raw->streams[StreamIndex]->time_base;
  AVPacket* packet = Av().av_packet_alloc();
  int64_t total = 0;
  while (packet != nullptr && Av().av_read_frame(raw, packet) >= 0) {
    if (packet->stream_index == StreamIndex && packet->duration > 0 && !IsCutOffAdtsFrame(*packet))
      total += packet->duration;
    Av().av_packet_unref(packet);
  }
  Av().av_packet_free(&packet);
  return Av().av_rescale_q(total, base, AVRational{1, SampleRate});
}

}  // namespace

TStreamLength FindStreamLength(const std::string& Path, const AVFormatContext& Format, int StreamIndex,
                               int32_t SampleRate) {
  const AVStream& stream = *Format.streams[StreamIndex];
  const AVRational perSample{1, SampleRate};
  TStreamLength result;
  // What the decoder drops at the start: Opus' pre-skip, or an MP4 edit list's first media time.
  const int64_t priming = std::max<int64_t>(stream.codecpar->initial_padding,
      stream.start_time != AV_NOPTS_VALUE && IsContainer(Format, "mp4") ? Av().av_rescale_q(stream.start_time, stream.time_base, perSample) : 0);
  const bool estimated = Format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE && !estimated) {
    result.Samples = Av().av_rescale_q(stream.duration, stream.time_base, perSample) - priming;
  } else {
    result.Samples = PacketSamples(Path, StreamIndex, SampleRate) - priming;
  }
  const bool ogg = IsContainer(Format, "ogg");
  const bool mp4 = IsContainer(Format, "mp4");
  if (mp4) {
    if (const int64_t gapless = ITunesGaplessLength(Format); gapless > 0) result.Samples = gapless;
  }
  result.Samples = std::max<int64_t>(result.Samples, 0);
  result.EndsThere = (ogg || mp4) && result.Samples > 0;
  return result;
}

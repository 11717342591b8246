// Native FLAC files through libFLAC. FLAC states its sample count and has neither priming nor
// padding, so the song is exactly what the frames hold; seeks land on the sample itself.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/codecstream/FrameSamples.h"
#include "platform/codecstream/StreamDecoder.h"

namespace {

struct TDecoderFree {
  void operator()(FLAC__StreamDecoder* D) const { FLAC__stream_decoder_delete(D); }
};

class TFlacDecoder final : public TStreamDecoder {
 public:
  bool Open(const std::string& Path, std::string& Error);
  const TCodecStreamInfo& Info() const override { return StreamInfo; }
  int32_t Read(int16_t* Out, int32_t Frames) override;
  bool Seek(int64_t Sample) override;
  int64_t Position() const override { return PendingSample; }
  const std::string& DamageText() const override { return Damage; }

 private:
  std::unique_ptr<FLAC__StreamDecoder, TDecoderFree> Decoder{FLAC__stream_decoder_new()};
  TCodecStreamInfo StreamInfo;
  std::vector<int16_t> Pending;
  std::vector<double> Scaled;  // one frame on the scale -1..1, for depths and layouts beyond 16-bit stereo
  size_t PendingAt = 0;
  int64_t PendingSample = 0;  // the sample Pending[PendingAt] belongs to
  std::string Damage;
  bool AtEnd = false;  // placed at the end by a seek

  bool DecodeNext();
  void TakeFrame(const FLAC__Frame& Frame, const FLAC__int32* const Buffer[]);

  static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* Frame,
                                                const FLAC__int32* const Buffer[], void* Self) {
    static_cast<TFlacDecoder*>(Self)->TakeFrame(*Frame, Buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* Block, void* Self) {
    if (Block->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    const FLAC__StreamMetadata_StreamInfo& info = Block->data.stream_info;
    TCodecStreamInfo& out = static_cast<TFlacDecoder*>(Self)->StreamInfo;
    out.SampleRate = static_cast<int32_t>(info.sample_rate);
    out.SourceChannels = static_cast<int32_t>(info.channels);
    out.Channels = info.channels == 1 ? 1 : 2;
    out.SourceBits = static_cast<int32_t>(info.bits_per_sample);
    out.Length = static_cast<int64_t>(info.total_samples);
  }
  static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus Status, void* Self) {
    auto* self = static_cast<TFlacDecoder*>(Self);
    if (self->Damage.empty()) self->Damage = std::string("damaged FLAC data (") + FLAC__StreamDecoderErrorStatusString[Status] + ")";
  }
};

bool TFlacDecoder::Open(const std::string& Path, std::string& Error) {
  if (!Decoder) {
    Error = "out of memory";
    return false;
  }
  FLAC__stream_decoder_set_md5_checking(Decoder.get(), false);
  if (FLAC__stream_decoder_init_file(Decoder.get(), Path.c_str(), OnWrite, OnMetadata, OnError, this) !=
          FLAC__STREAM_DECODER_INIT_STATUS_OK ||
      !FLAC__stream_decoder_process_until_end_of_metadata(Decoder.get())) {
    Error = "not a readable FLAC file";
    return false;
  }
  // Without a sample count the length would have to be walked: FFmpeg's reader does that.
  if (StreamInfo.SampleRate <= 0 || StreamInfo.SourceChannels <= 0 || StreamInfo.Length <= 0) {
    Error = "the FLAC file states no sample count";
    return false;
  }
  StreamInfo.CodecName = "flac";
  StreamInfo.ContainerName = "flac";
  StreamInfo.Lossless = true;
  std::error_code error;
  const auto bytes = std::filesystem::file_size(Path, error);
  if (!error) {
    StreamInfo.BitRate = static_cast<int32_t>(std::min<double>(
        static_cast<double>(bytes) * 8.0 * StreamInfo.SampleRate / static_cast<double>(StreamInfo.Length), INT32_MAX));
  }
  if (!DecodeNext()) {
    Error = Damage.empty() ? "the file holds no decodable audio" : Damage;
    return false;
  }
  return true;
}

void TFlacDecoder::TakeFrame(const FLAC__Frame& Frame, const FLAC__int32* const Buffer[]) {
  const int32_t frames = static_cast<int32_t>(Frame.header.blocksize);
  const int32_t from = static_cast<int32_t>(Frame.header.channels);
  const int32_t bits = static_cast<int32_t>(Frame.header.bits_per_sample);
  if (PendingAt >= Pending.size()) {
    Pending.clear();
    PendingAt = 0;
  }
  const int32_t to = StreamInfo.Channels;
  if (bits == 16 && from == to) {  // the common case, without the round trip through doubles
    const size_t start = Pending.size();
    Pending.resize(start + static_cast<size_t>(frames) * to);
    int16_t* out = Pending.data() + start;
    for (int32_t i = 0; i < frames; ++i)
      for (int32_t ch = 0; ch < to; ++ch) out[i * to + ch] = static_cast<int16_t>(Buffer[ch][i]);
    return;
  }
  const double scale = 1.0 / static_cast<double>(int64_t{1} << (std::clamp(bits, 4, 32) - 1));
  Scaled.resize(static_cast<size_t>(frames) * from);
  for (int32_t i = 0; i < frames; ++i)
    for (int32_t ch = 0; ch < from; ++ch) Scaled[static_cast<size_t>(i) * from + ch] = Buffer[ch][i] * scale;
  AppendMixedSamples(Scaled, from, to, Pending);
}

// Decodes frames until one delivers samples; false at the end of the stream or of what is readable.
bool TFlacDecoder::DecodeNext() {
  while (PendingAt >= Pending.size()) {
    if (AtEnd) return false;
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(Decoder.get());
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED ||
        state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR || state == FLAC__STREAM_DECODER_SEEK_ERROR)
      return false;
    if (!FLAC__stream_decoder_process_single(Decoder.get())) {
      if (Damage.empty()) Damage = std::string("the FLAC decoder gives up (") + FLAC__stream_decoder_get_resolved_state_string(Decoder.get()) + ")";
      return false;
    }
  }
  return true;
}

int32_t TFlacDecoder::Read(int16_t* Out, int32_t Frames) {
  return ReadPending(Pending, PendingAt, PendingSample, StreamInfo.Channels, Out, Frames, [this] { return DecodeNext(); });
}

bool TFlacDecoder::Seek(int64_t Sample) {
  Sample = std::clamp<int64_t>(Sample, 0, StreamInfo.Length);
  Pending.clear();
  PendingAt = 0;
  Damage.clear();
  if (FLAC__stream_decoder_get_state(Decoder.get()) == FLAC__STREAM_DECODER_SEEK_ERROR)
    FLAC__stream_decoder_flush(Decoder.get());
  // libFLAC seeks to samples, not past the last one: the end is a place of our own.
  AtEnd = Sample >= StreamInfo.Length;
  PendingSample = Sample;
  if (AtEnd) return true;
  // libFLAC hands over the frame holding the target from the target on, during the seek.
  if (FLAC__stream_decoder_seek_absolute(Decoder.get(), static_cast<FLAC__uint64>(Sample))) return true;
  FLAC__stream_decoder_flush(Decoder.get());
  return false;
}

}  // namespace

std::unique_ptr<TStreamDecoder> OpenFlacDecoder(const std::string& Path, std::string& Error) {
  auto decoder = std::make_unique<TFlacDecoder>();
  if (!decoder->Open(Path, Error)) return nullptr;
  return decoder;
}

bool IsNativeFlacFile(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  unsigned char head[10] = {};
  if (!file.read(reinterpret_cast<char*>(head), 4)) return false;
  if (std::memcmp(head, "fLaC", 4) == 0) return true;
  if (std::memcmp(head, "ID3", 3) != 0 || !file.read(reinterpret_cast<char*>(head) + 4, 6)) return false;
  // An ID3v2 tag's size is four 7-bit bytes; a footer adds ten more.
  const uint32_t size = (head[6] & 0x7Fu) << 21 | (head[7] & 0x7Fu) << 14 | (head[8] & 0x7Fu) << 7 | (head[9] & 0x7Fu);
  const std::streamoff after = 10 + static_cast<std::streamoff>(size) + ((head[5] & 0x10) != 0 ? 10 : 0);
  char mark[4] = {};
  return file.seekg(after) && file.read(mark, 4) && std::memcmp(mark, "fLaC", 4) == 0;
}

/*
 * Turns one decoded FFmpeg frame into 16-bit interleaved mono or stereo. AppendFrameSamples first
 * refuses unknown sample formats. It then copies 16-bit samples directly when the channel count
 * already matches; otherwise it reads every sample as a double on -1..1 and passes them to
 * AppendMixedSamples, which mixes and rounds them through the Acm routines. Every call goes
 * through Av(), so the FFmpeg table must already be loaded.
 */
#include "platform/codecstream/FrameSamples.h"

#include <cmath>
#include <cstring>

#include "platform/acm/AcmPcm.h"
#include "platform/codecstream/FfmpegLibrary.h"

namespace {

int32_t FrameChannels(const AVFrame& Frame) { return Frame.ch_layout.nb_channels; }

// Sample I of channel Ch on the scale -1..1 (16-bit values stay exact in a double).
double SampleAt(const AVFrame& Frame, AVSampleFormat Format, int32_t Ch, int32_t I) {
  const int32_t channels = FrameChannels(Frame);
  const bool planar = Av().av_sample_fmt_is_planar(Format) != 0;
  // Planar formats keep each channel in its own plane indexed by I; packed ones interleave all
  // channels in plane 0, so packed stereo sample I=3 of channel 1 sits at 3*2+1 = 7.
  const uint8_t* base = planar ? Frame.extended_data[Ch] : Frame.extended_data[0];
  const int32_t at = planar ? I : I * channels + Ch;
  // Mapping planar formats to their packed twins lets one switch serve both layouts.
  switch (Av().av_get_packed_sample_fmt(Format)) {
    // Unsigned 8-bit centres on 128: 0 becomes -1.0 and 255 becomes 127/128.
    case AV_SAMPLE_FMT_U8: return (base[at] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(base)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_S64: return static_cast<double>(reinterpret_cast<const int64_t*>(base)[at]) / 9223372036854775808.0;
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return reinterpret_cast<const double*>(base)[at];
    // Yields silence; AppendFrameSamples refuses such formats before any sample is read.
    default: return 0.0;
  }
}

bool KnownFormat(AVSampleFormat Format) {
  switch (Av().av_get_packed_sample_fmt(Format)) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64: case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_DBL:
      return true;
    default:
      return false;
  }
}

// The common case, 16-bit mono or stereo kept as it is, without the round trip through doubles.
bool AppendPlain16(const AVFrame& Frame, AVSampleFormat Format, int32_t Channels, std::vector<int16_t>& Out) {
  // False here is not an error: the caller falls back to the mixing path.
  if (Av().av_get_packed_sample_fmt(Format) != AV_SAMPLE_FMT_S16 || FrameChannels(Frame) != Channels) return false;
  const size_t start = Out.size();
  const int32_t frames = Frame.nb_samples;
  Out.resize(start + static_cast<size_t>(frames) * Channels);
  int16_t* out = Out.data() + start;
  // A single planar channel is laid out exactly like packed data, so one copy serves both.
  if (Av().av_sample_fmt_is_planar(Format) == 0 || Channels == 1) {
    std::memcpy(out, Frame.extended_data[0], static_cast<size_t>(frames) * Channels * sizeof(int16_t));
    return true;
  }
  const auto* left = reinterpret_cast<const int16_t*>(Frame.extended_data[0]);
  const auto* right = reinterpret_cast<const int16_t*>(Frame.extended_data[1]);
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return true;
}

}  // namespace

bool AppendFrameSamples(const AVFrame& Frame, int32_t Channels, std::vector<int16_t>& Out) {
  const auto format = static_cast<AVSampleFormat>(Frame.format);
  const int32_t from = FrameChannels(Frame);
  // Checked before the buffer is sized, so a bad frame appends nothing to Out.
  if (!KnownFormat(format) || from < 1 || Frame.nb_samples < 0) return false;
  if (AppendPlain16(Frame, format, Channels, Out)) return true;
  std::vector<double> source(static_cast<size_t>(Frame.nb_samples) * from);
  for (int32_t i = 0; i < Frame.nb_samples; ++i)
    for (int32_t ch = 0; ch < from; ++ch) source[static_cast<size_t>(i) * from + ch] = SampleAt(Frame, format, ch, i);
  AppendMixedSamples(source, from, Channels, Out);
  return true;
}

void AppendMixedSamples(const std::vector<double>& Source, int32_t From, int32_t Channels, std::vector<int16_t>& Out) {
  std::vector<double> mixed;
  AcmMixChannels(Source, From, Channels, mixed);
  std::vector<uint8_t> bytes;
  AcmWritePcm(mixed, 16, bytes);
  const size_t start = Out.size();
  // AcmWritePcm writes two bytes per 16-bit value, so the byte count halved gives the number of
  // samples appended.
  Out.resize(start + bytes.size() / 2);
  std::memcpy(Out.data() + start, bytes.data(), bytes.size());
}

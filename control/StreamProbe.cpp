/*
 * Reads the format figures behind the player's stream labels. Wave and MPEG reads reuse the two
 * file objects held in FFiles, setting a new name on each call, while a codec read opens a fresh
 * stream and first resolves a cue item name to its audio file. Failures surface as EMMError.
 */
#include "control/StreamProbe.h"

#include <algorithm>
#include <cctype>

#include "engine/Errors.h"
#include "platform/codecstream/CodecStream.h"
#include "playlist/CueItem.h"
#include "sources/MMMPEGFile.h"
#include "sources/Wave.h"
#include "sources/WaveFile.h"

struct TStreamProbe::TFiles {
  TMMWaveFile SrcFile;
  TMMMPEGFile MMMPEGFile;
};

TStreamProbe::TStreamProbe() : FFiles(std::make_unique<TFiles>()) {}
TStreamProbe::~TStreamProbe() = default;

TWaveLabels TStreamProbe::ReadWave(const std::string& Name) {
  TMMWave& Wave = *FFiles->SrcFile.Wave();
  Wave.SetFileName(Name);
  TWaveLabels Labels;
  // A wave that yields no format leaves all three labels at zero.
  if (PWaveFormatEx Format = Wave.PWaveFormat()) {
    Labels.SampleRate = static_cast<int>(Format->nSamplesPerSec);
    Labels.Bits = Format->wBitsPerSample;
    Labels.Channels = Format->nChannels;
  }
  return Labels;
}

namespace {

// FFmpeg's decoder names, as a listener knows the formats.
std::string CodecTitle(const std::string& Decoder) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {"flac", "FLAC"}, {"opus", "Opus"}, {"vorbis", "Vorbis"}, {"aac", "AAC"}, {"alac", "ALAC"},
      {"wavpack", "WavPack"}, {"ape", "APE"}, {"wmav1", "WMA"}, {"wmav2", "WMA"}, {"wmapro", "WMA"},
      {"wmalossless", "WMA"}, {"speex", "Speex"}, {"mp3", "MP3"}};
  for (const auto& [decoder, title] : kTitles)
    if (Decoder == decoder) return title;
  // Decoders not in the table: every pcm_ variant reads PCM, and any other name is shown
  // uppercased, e.g. "tta" gives "TTA".
  if (Decoder.rfind("pcm_", 0) == 0) return "PCM";
  std::string upper = Decoder;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper;
}

}  // namespace

TCodecLabels TStreamProbe::ReadCodec(const std::string& Name) {
  std::string Path = Name;
  if (ParseCueItemName(Name)) {
    const TCueItemResult Cue = ResolveCueItem(Name);
    // An unresolvable cue item raises EMMError with the resolver's own message.
    if (!Cue.Ok) throw EMMError(Cue.Error);
    Path = Cue.Range.AudioPath;
  }
  TCodecStream Stream;
  std::string Error;
  if (!Stream.Open(Path, Error)) throw EMMError(Error);
  const TCodecStreamInfo& Info = Stream.Info();
  // The bit rate is rounded to the nearest kbit/s: 128499 gives 128 and 128500 gives 129. Bits are
  // reported only for lossless streams.
  return {Info.SampleRate, Info.Lossless ? Info.SourceBits : 0, (Info.BitRate + 500) / 1000, Info.Channels,
          CodecTitle(Info.CodecName)};
}

TMpegLabels TStreamProbe::ReadMpeg(const std::string& Name) {
  TMMMPEGFile& File = FFiles->MMMPEGFile;
  File.SetFileName(Name);
  TMpegLabels Labels;
  Labels.BitRate = File.BitRate();
  Labels.Mono = File.Mode() == smSingleChannel;
  Labels.Layer = File.Layer();
  return Labels;
}

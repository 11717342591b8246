#include "tools/render/Render.h"

#include <sys/stat.h>

#include <cstdlib>

#include "dsp/Equalizer.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"
#include "engine/FormatText.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"
#include "playlist/CueItem.h"
#include "sources/AudioFile.h"
#include "sources/CDReader.h"
#include "sources/CDTime.h"
#include "sources/PCMConverter.h"
#include "tools/render/RenderOutput.h"

namespace {

// The player's seven bands.
constexpr uint8_t kDataTrack = 4;

constexpr float kBandEdges[7][2] = {{0, 64},       {64, 260},     {260, 1000},  {1000, 2000},
                                    {2000, 4000},  {4000, 8300},  {8300, 16500}};

// Equalizer and volume set up as the player sets them, fed by Source.
class TPlayerTail {
 public:
  TPlayerTail(const TRenderOptions& Options, TMMDSPComponent& Source) {
    FEqualizer.SetSampleRate(22050);
    FEqualizer.SetFFTLen(128);
    FEqualizer.SetWindow(fwGaussian);
    for (size_t band = 0; band < 7; ++band)
      FEqualizer.Filters().Add(kBandEdges[band][0], kBandEdges[band][1], Options.Gains[band]);
    FEqualizer.SetEnabled(Options.Equalizer);
    FVolume.SetVolume(Options.Volume);
    FVolume.SetPanning(Options.Balance);
    FEqualizer.SetInput(&Source);
    FVolume.SetInput(&FEqualizer);
  }
  TMMDSPComponent& Last() { return FVolume; }

 private:
  TMMEqualizer FEqualizer;
  TMMVolume FVolume;
};

bool IsRegularFile(const std::string& Name) {
  struct stat st {};
  return stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads the input; a name the component leaves empty is refused with the reader's text. A cue
// sheet track ("album.cue#3") loads its audio file limited to the track's stretch.
void Load(TMMAudioFile& File, const std::string& Input) {
  std::string path = Input;
  TCueTrackRange stretch;
  if (ParseCueItemName(Input)) {
    const TCueItemResult cue = ResolveCueItem(Input);
    if (!cue.Ok) throw EMMAudioError(cue.Error);
    stretch = cue.Range;
    path = stretch.AudioPath;
  }
  File.SetFileName(path);
  if (File.Empty()) throw EMMAudioError(IsRegularFile(path) ? kNotAValidAudiofile : LoadResStr(txtErrorReadingWave));
  if (stretch.EndFrame != CueToFileEnd) File.SetPlayFrames(CueFrameToSample(stretch.EndFrame, File.SampleRate()));
  File.SetPositionFrames(CueFrameToSample(stretch.StartFrame, File.SampleRate()));
}

}  // namespace

void RenderFile(const TRenderOptions& Options, const std::string& TargetPath) {
  TMMAudioFile file;
  Load(file, Options.Input);
  // --start and --length count from where the input starts (a cue track's first sample).
  const int64_t first = file.PositionFrames();
  const auto frames = [&file](int32_t Ms) { return (int64_t{Ms} * file.SampleRate() + 500) / 1000; };
  if (Options.LengthMs >= 0) file.SetPlayFrames(std::min(first + frames(Options.StartMs + Options.LengthMs), file.PlayFrames()));
  if (Options.StartMs > 0) file.SetPositionFrames(first + frames(Options.StartMs));
  // The player's converter: 16 bits forced, channels and rate as the file has them.
  TMMPCMConverter converter;
  converter.SetQuality(cqHigh);
  converter.SetSampleRate(22050);
  converter.SetBitLength(b16Bit);
  converter.SetRequired({rpBits});
  converter.SetAutoConvert(false);
  converter.SetInput(&file);
  if (file.PWaveFormat() == nullptr || !converter.CanConvert()) throw EMMConverterError(kUnableToConvert);
  TPlayerTail tail(Options, converter);
  PlayToWaveFile(tail.Last(), TargetPath, Options.BufferSize);
}

void RenderCdTrack(const TRenderOptions& Options, const std::string& TargetPath) {
  const bool image = IsRegularFile(Options.Cd);
  if (image) {
    const char* images = std::getenv("TARQ_CD_IMAGES");
    const std::string list = Options.Cd + (images != nullptr && *images != 0 ? ":" + std::string(images) : "");
    setenv("TARQ_CD_IMAGES", list.c_str(), 1);
  }
  TMMCDReader reader;
  int32_t device = -1;
  for (size_t i = 0; i < reader.Devices().size(); ++i) {
    if (!image || reader.Devices()[i].Name == Options.Cd) {
      device = static_cast<int32_t>(i);
      break;
    }
  }
  if (device < 0) throw EMMCDDAError(LoadResStr(txtInvalidDeviceID));
  reader.SetDeviceID(device);
  if (!reader.ReadTOC()) throw EMMCDDAError("no readable disc in " + Options.Cd);
  if (Options.Track > reader.TrackCount()) throw EMMCDDAError("the disc has no track " + std::to_string(Options.Track));
  reader.SetBlockCount(64);
  const TCDTrack& track = reader.Track(Options.Track - 1);
  if (track.Control & kDataTrack) throw EMMCDDAError("track " + std::to_string(Options.Track) + " is not an audio track");
  // CD time runs in frames of 1/75 s: the start and length are cut to whole frames.
  const int32_t trackFrames = MSFToFrame(track.Length);
  const int32_t skip = Min(static_cast<int32_t>(static_cast<int64_t>(Options.StartMs) * 75 / 1000), trackFrames);
  int32_t frames = trackFrames - skip;
  if (Options.LengthMs >= 0) frames = Min(frames, static_cast<int32_t>(static_cast<int64_t>(Options.LengthMs) * 75 / 1000));
  reader.SetCopyParams(FrameToMSF(MSFToFrame(track.Start) + skip), FrameToMSF(frames));
  // The player puts a ring buffer between drive and output to ride out the drive's pauses;
  // a render that runs as fast as the reader can deliver pulls from the reader itself, which
  // keeps every sample and adds no silence.
  TPlayerTail tail(Options, reader);
  PlayToWaveFile(tail.Last(), TargetPath, Options.BufferSize);
}

void DescribeFile(const std::string& Input, std::ostream& Out) {
  TMMAudioFile file;
  Load(file, Input);
  std::string format;
  wioGetFormat(file.SourceFormat(), format);
  const bool mpeg = file.FileType() == ftMpeg;
  const char* modes[] = {"stereo", "joint stereo", "dual channel", "mono"};
  const char* types[] = {"wave", "mpeg", "codec"};
  Out << "type: " << types[file.FileType()] << "\n";
  if (file.FileType() == ftCodec) Out << "codec: " << file.CodecInfo().CodecName << "\n";
  Out << "format: " << format << "\n"
      << "length_ms: " << file.FileLength() << "\n"
      << "length_samples: " << file.FileFrames() << "\n"
      << "sample_rate: " << file.SampleRate() << "\n"
      << "channels: " << file.Channels() << "\n"
      << "bit_rate: " << file.BitRate() << "\n"
      << "layer: " << file.Layer() << "\n"
      << "mode: " << (mpeg ? modes[file.MpegReader()->Mode()] : (file.ChannelMode() == mStereo ? "stereo" : "mono"))
      << "\n";
}

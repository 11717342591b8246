// What a file holds, and whether the audio file component takes it, without a component.
#include <algorithm>

#include "engine/Errors.h"
#include "platform/codecstream/CodecStream.h"
#include "sources/AudioFile.h"
#include "sources/MpegProbes.h"
#include "sources/Wave.h"
#include "sources/WaveIO.h"

namespace {

// Returns the part after the last slash or backslash, or the whole name when there is neither:
// "a/b.mp3" gives "b.mp3".
std::string BaseName(const std::string& Name) {
  const size_t cut = Name.find_last_of("/\\");
  return cut == std::string::npos ? Name : Name.substr(cut + 1);
}

// An ID3v1 tag block starts with the three letters TAG; any other start is taken as no tag.
bool HasID3v1(const TMpegFileInfo& Info) { return Info.Tag[0] == 'T' && Info.Tag[1] == 'A' && Info.Tag[2] == 'G'; }

bool GetCodecFileInfo(const std::string& Name, TMMAudioFileInfo& Info) {
  TCodecStream stream;
  std::string error;
  if (!stream.Open(Name, error)) return false;
  const TCodecStreamInfo& codec = stream.Info();
  Info.FileType = ftCodec;
  // Frames to milliseconds, rounded to nearest and capped at INT32_MAX: 22050 frames at 44100 Hz
  // give (22050000 + 22050) / 44100 = 500.
  Info.Length = static_cast<int32_t>(std::min<int64_t>((codec.Length * 1000 + codec.SampleRate / 2) / codec.SampleRate, INT32_MAX));
  // Bits per second to kbit/s, rounded to nearest: 127600 gives 128.
  Info.BitRate = (codec.BitRate + 500) / 1000;
  Info.Title = BaseName(Name);
  return true;
}

}  // namespace

bool IsValidAudioFile(const std::string& Name) { return IsValidAudioFileEx(Name, nullptr, 0); }

bool IsValidAudioFileEx(const std::string& Name, TMpegDecodeCallback DecodeCallback, uintptr_t User) {
  // An empty name, or one that cannot exist, is rejected before any probe opens the file.
  if (Name.empty() || !AudioFileNameMayExist(Name)) return false;
  // Probes run in the order MPEG, wave, codec stream, and the first that accepts ends the test.
  return IsMpegFileEx(Name, DecodeCallback, User) || wioIsWaveFile(Name.c_str(), wioFile) || IsCodecStreamFile(Name);
}

bool GetAudioFileInfo(const std::string& Name, TMMAudioFileInfo& Info) {
  return GetAudioFileInfoEx(Name, Info, nullptr, 0);
}

bool GetAudioFileInfoEx(const std::string& Name, TMMAudioFileInfo& Info, TMpegDecodeCallback DecodeCallback,
                        uintptr_t User) {
  // Cleared first, so a false result never leaves fields from an earlier call.
  Info = TMMAudioFileInfo{};
  if (Name.empty() || !AudioFileNameMayExist(Name)) return false;
  TMpegFileInfo mpeg{};
  if (IsMpegFileEx(Name, DecodeCallback, User) && GetMpegFileInfoEx(Name, mpeg, DecodeCallback, User)) {
    Info.FileType = ftMpeg;
    Info.Length = mpeg.Time;
    Info.Layer = mpeg.Layer;
    Info.BitRate = mpeg.BitRate;
    if (HasID3v1(mpeg)) {
      TTAGInfo tag;
      ID3v1ToTagInfo(mpeg.Tag, tag);
      Info.Title = tag.Title;
      Info.Artist = tag.Artist;
      Info.Album = tag.Album;
      Info.Year = tag.Year;
      Info.Comment = tag.Comment;
      Info.Track = tag.Track;
      Info.Genre = tag.Genre;
    }
    return true;
  }
  // A file that is neither MPEG nor wave gets its answer, true or false, from the codec stream.
  if (!wioIsWaveFile(Name.c_str(), wioFile)) return GetCodecFileInfo(Name, Info);
  try {
    TMMWave wave;
    wave.SetTimeFormat(tfMillisecond);
    wave.SetFileName(Name);
    Info.FileType = ftWave;
    // Read after the time format is set to milliseconds.
    Info.Length = wave.DataSize();
    Info.Title = BaseName(Name);
    return true;
  } catch (const EMMError&) {
    return false;
  }
}

/*
 * Answers a song's length in milliseconds: a cue item name is resolved to its track range, any
 * other name goes straight to the audio-file layer, and any failure to read or resolve gives
 * nullopt.
 */
#include "control/SongLength.h"

#include "playlist/CueItem.h"
#include "sources/AudioFile.h"

namespace {

std::optional<int64_t> FileLengthMs(const std::string& FileName) {
  TMMAudioFileInfo info;
  if (!GetAudioFileInfo(FileName, info)) return std::nullopt;
  return info.Length;
}

int64_t CueFramesToMs(long Frames) { return static_cast<int64_t>(Frames) * 1000 / CueFramesPerSecond; }

// A cue track plays to the next track's start, or to the end of its file.
std::optional<int64_t> CueTrackLengthMs(const TCueTrackRange& Range) {
  // A track with a known end is just its frame span; only an open-ended last track needs the audio
  // file's length.
  if (Range.EndFrame != CueToFileEnd) return CueFramesToMs(Range.EndFrame - Range.StartFrame);
  const std::optional<int64_t> whole = FileLengthMs(Range.AudioPath);
  if (!whole || *whole < CueFramesToMs(Range.StartFrame)) return std::nullopt;
  return *whole - CueFramesToMs(Range.StartFrame);
}

}  // namespace

std::optional<int64_t> SongLengthMs(const std::string& FileName) {
  if (ParseCueItemName(FileName)) {
    const TCueItemResult cue = ResolveCueItem(FileName);
    return cue.Ok ? CueTrackLengthMs(cue.Range) : std::nullopt;
  }
  return FileLengthMs(FileName);
}

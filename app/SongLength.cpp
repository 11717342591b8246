/*
 * Asks the audio-file layer for a file's length; nothing when it cannot read the file.
 */
#include "app/SongLength.h"

#include "sources/AudioFile.h"

std::optional<int64_t> SongLengthMs(const std::string& FileName) {
  TMMAudioFileInfo info;
  if (!GetAudioFileInfo(FileName, info)) return std::nullopt;
  return info.Length;
}

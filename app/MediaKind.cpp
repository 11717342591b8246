/*
 * Classifies a name by extension text found anywhere in its file-name part.
 */
#include "app/MediaKind.h"

#include <cctype>

std::string_view FileNamePart(std::string_view Path) {
  const size_t slash = Path.find_last_of("/\\");
  return slash == std::string_view::npos ? Path : Path.substr(slash + 1);
}

TMediaKind GetMediaKind(std::string_view Name) {
  std::string upper(FileNamePart(Name));
  // Upper-casing makes the search ignore case, so "song.Mp3" is mpeg.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto has = [&](const char* Text) { return upper.find(Text) != std::string::npos; };
  if (has(".MP3")) return mkMpeg;
  if (has(".WAV")) return mkWave;
  // ".PL" also matches the start of ".PLS", so "a.pls" counts as a playlist.
  if (has(".PL") || has(".M3U")) return mkPlayList;
  if (has(".CDA")) return mkCDTrack;
  return mkUnknown;
}

/*
 * Decides a name's media kind from its text. Cue track items are checked first, then the last
 * extension is matched exactly against the newer table, and otherwise the older substring search
 * runs over the upper-cased file-name part.
 */
#include "control/MediaKind.h"

#include <array>
#include <cctype>

#include "playlist/CueItem.h"

namespace {

std::string Upper(std::string_view Text) {
  std::string upper(Text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

struct TExtensionKind {
  const char* Extension;
  TMediaKind Kind;
};

constexpr std::array<TExtensionKind, 23> NewerExtensions = {{
    {".FLAC", mkCodec}, {".OGG", mkCodec},  {".OGA", mkCodec},  {".OPUS", mkCodec}, {".SPX", mkCodec},
    {".M4A", mkCodec},  {".M4B", mkCodec},  {".MP4", mkCodec},  {".AAC", mkCodec},  {".ALAC", mkCodec},
    {".AIF", mkCodec},  {".AIFF", mkCodec}, {".AIFC", mkCodec}, {".WV", mkCodec},   {".APE", mkCodec},
    {".WMA", mkCodec},  {".ASF", mkCodec},  {".MP2", mkMpeg},   {".MP1", mkMpeg},   {".M3U8", mkPlayList},
    {".PLS", mkPlayList}, {".XSPF", mkPlayList}, {".CUE", mkPlayList},
}};

TMediaKind NewerKind(const std::string& UpperName) {
  // Only the last dot counts: "SONG.FLAC.BAK" ends in ".BAK", which is not in the table, so the
  // older rules decide.
  const size_t dot = UpperName.rfind('.');
  if (dot == std::string::npos) return mkUnknown;
  const std::string_view extension = std::string_view(UpperName).substr(dot);
  for (const TExtensionKind& known : NewerExtensions)
    if (extension == known.Extension) return known.Kind;
  return mkUnknown;
}

}  // namespace

std::string_view FileNamePart(std::string_view Path) {
  const size_t slash = Path.find_last_of("/\\");
  return slash == std::string_view::npos ? Path : Path.substr(slash + 1);
}

TMediaKind GetMediaKind(std::string_view Name) {
  if (ParseCueItemName(Name)) return mkCueTrack;
  const std::string upper = Upper(FileNamePart(Name));
  if (const TMediaKind kind = NewerKind(upper); kind != mkUnknown) return kind;
  // The order decides mixed names: "MIX.MP3.WAV" is mkMpeg, since ".MP3" is searched first.
  const auto has = [&](const char* Text) { return upper.find(Text) != std::string::npos; };
  if (has(".MP3")) return mkMpeg;
  if (has(".WAV")) return mkWave;
  // ".PL" also matches ".PLS", but the table has already taken that extension.
  if (has(".PL") || has(".M3U")) return mkPlayList;
  if (has(".CDA")) return mkCDTrack;
  return mkUnknown;
}

bool IsFileSongKind(TMediaKind Kind) {
  return Kind == mkWave || Kind == mkMpeg || Kind == mkCodec || Kind == mkCueTrack;
}

// libFuzzer entry for the ID3 tags of MPEG files (id3lib and TagLib): read the input's tag,
// save ratings into it the way the player does, and read it again.
#include <cstdint>

#include "app/tags/SongTag.h"
#include "tools/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzInputFile input(".mp3");
  const std::string& path = input.Write(Data, Size);
  if (path.empty()) return 0;
  volatile size_t sink = ReadSongTag(path).Tag.PictureData.size();
  if (SaveSongRatings(path, TRatings{3, NoRating, 5, 1}).empty()) sink = sink + ReadSongTag(path).Tag.ArtistName.size();
  (void)sink;
  return 0;
}

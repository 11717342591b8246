// libFuzzer entry for the tags of FLAC, Ogg, MP4, APE, WavPack, WMA and AIFF files: read the
// input's tag, then write a title, an artist and ratings into it as a tag save does.
#include <cstdint>
#include <string_view>

#include "app/tags/ContainerTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  volatile size_t sink = 0;
  if (const auto tag = ParseContainerTag(bytes)) sink = sink + tag->ArtistName.size() + tag->PictureData.size();
  TSongFields fields;
  fields.Title = "Fuzzed title";
  fields.Artist = "Fuzzed artist";
  fields.Ratings = TRatings{1, 2, NoRating, 4};
  const TContainerRender render = RenderContainerFields(bytes, fields);
  sink = sink + render.Bytes.size() + render.Error.size();
  (void)sink;
  return 0;
}

#include "platform/codecstream/FfmpegLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/DynamicSymbol.h"

namespace {

TFfmpegApi gTable;
std::string gLoadError;
std::atomic<bool> gLoaded{false};

// libavformat's own dependencies are libavcodec and libavutil, so one handle finds them all.
// Lazy binding: Debian's libavcodec brings about 130 libraries (video codecs, network, fonts), and
// binding all their functions at once cost a FLAC's whole render a third of its time; the few a
// song uses are bound when first called. A missing library still fails here.
void Load() {
  const std::string name = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    gLoadError = "the FFmpeg libraries cannot be loaded (" + name + ")";
    return;
  }
  TFfmpegApi api;
  bool complete = true;
#define TARQ_FFMPEG_FN(name) complete = LookupSymbol(library, #name, api.name) && complete;
#include "platform/codecstream/FfmpegFunctions.inc"
#undef TARQ_FFMPEG_FN
  if (!complete) {
    dlclose(library);
    gLoadError = "the FFmpeg libraries found (" + name + ") lack entry points this player needs";
    return;
  }
  // FFmpeg writes what it thinks of a damaged file to stderr; the player says it in its own words.
  api.av_log_set_level(AV_LOG_QUIET);
  // Demuxers size some buffers from the file's headers (the APE demuxer a packet of 1.2 GB from
  // a 191-byte file). No audio packet, probe buffer or cover picture comes near this bound; a
  // larger request fails in FFmpeg as out of memory, which the reader reports as a damaged file.
  api.av_max_alloc(size_t(256) << 20);
  gTable = api;
  gLoaded = true;
}

}  // namespace

bool LoadFfmpeg(std::string& Error) {
  static std::once_flag once;
  std::call_once(once, Load);
  Error = gLoadError;
  return gLoadError.empty();
}

const TFfmpegApi& Av() { return gTable; }

bool FfmpegLoaded() { return gLoaded; }

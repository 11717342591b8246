#pragma once
// FFmpeg's entry points, looked up when the first file that needs them is opened. Its libraries
// pull in well over a hundred others, which would cost every start of the player and of
// tarq-render tens of milliseconds even when only WAV and MP3 files play. The headers are used
// for their types only.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <string>

struct TFfmpegApi {
#define TARQ_FFMPEG_FN(name) decltype(&::name) name = nullptr;
#include "platform/codecstream/FfmpegFunctions.inc"
#undef TARQ_FFMPEG_FN
};

// Loads the libraries once; false with the reason in Error when they are missing or lack an
// entry point. Safe from any thread.
bool LoadFfmpeg(std::string& Error);
// The table, valid once LoadFfmpeg has answered true; the libraries are never unloaded.
const TFfmpegApi& Av();
// Whether a file has needed the libraries so far in this process.
bool FfmpegLoaded();

#pragma once
// Containers of other audio formats. Their payload can hold byte runs that pass for MPEG frame
// headers (a FLAC stream in an MP4 file did), so a stream that begins like one of them is not
// taken for MPEG audio.
#include <cstdint>

#include "platform/mpegdec/WindowFile.h"

// True when the stream, past any ID3v2 tags in front, begins with another container's mark.
bool BeginsLikeForeignContainer(const TWindowFile& File);

#pragma once
// The tags that sit around MPEG audio in a file and are no part of it.
#include <cstdint>

#include "platform/mpegdec/FrameHeader.h"

// The whole size of the ID3v2 tag whose 10-byte header is at Head (its footer included), 0
// when Head starts no ID3v2 tag.
int64_t Id3v2TagBytes(const uint8_t* Head);

// Where the tags at the end of a stream of Length bytes begin: an ID3v1 block, a Lyrics3v2
// block, an APE tag and an ID3v2 tag with a footer, stacked in any order. Length when there
// are none.
int64_t TrailingTagsStart(const TWindowReader& Read, int64_t Length);

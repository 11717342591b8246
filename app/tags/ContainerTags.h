#pragma once
// Tags of songs in containers other than MPEG, through TagLib: Vorbis comments (Ogg Vorbis,
// Opus, Speex, FLAC), FLAC picture blocks, MP4 atoms and cover art, APEv2 tags (Monkey's
// Audio, WavPack), ASF attributes (WMA) and the ID3v2 chunk of AIFF files.
//
// The player's ratings live beside the other fields of each format: Vorbis comments and APE
// tags hold "TARQ TEMPO", "TARQ MOOD", ...; MP4 the freeform atoms "----:com.apple.iTunes:TARQ
// TEMPO", ...; ASF the attributes "Tarq/Tempo", ...; AIFF the "TXXX" frames MP3 files use.
//
// Every function works on the file's bytes in memory, so that a write can go to a new file
// that replaces the old one only when complete, and a fuzzer can feed any bytes.
#include <optional>
#include <string>
#include <string_view>

#include "app/tags/SongTag.h"

struct TContainerRender {
  bool Ok = false;          // false: Error says why
  std::string Error;
  std::string Bytes;        // the whole new file
};

// Whether the file is one of these containers, by its first bytes.
bool IsTaggedContainer(const std::string& FileName);
// Nothing when the bytes are not such a container or TagLib cannot parse them.
std::optional<TSongTag> ParseContainerTag(std::string_view Bytes);
// Reads only what TagLib needs of the file; nothing as above, or when it cannot be read.
std::optional<TSongTag> ReadContainerTag(const std::string& FileName);
// The file with Fields written into its tag, read back and checked. The audio data is not
// touched: TagLib rewrites only the tag blocks of these formats.
TContainerRender RenderContainerFields(std::string_view Bytes, const TSongFields& Fields);

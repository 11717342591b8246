#pragma once
// Which tagged container a song file is, judged by its first bytes, so that a misnamed file is
// read by the right reader and an MP3 or wave file keeps its own.
#include <functional>
#include <string>
#include <string_view>

enum class TContainerKind { None, Flac, OggVorbis, OggOpus, OggFlac, OggSpeex, Mp4, Ape, WavPack, Asf, Aiff };

inline bool IsOggKind(TContainerKind Kind) {
  return Kind == TContainerKind::OggVorbis || Kind == TContainerKind::OggOpus || Kind == TContainerKind::OggFlac ||
         Kind == TContainerKind::OggSpeex;
}

// Read gives up to Length bytes of the file from Offset on (fewer at its end). A FLAC stream
// behind an ID3v2 tag counts as FLAC.
using TByteReader = std::function<std::string(size_t Offset, size_t Length)>;
TContainerKind SniffContainer(const TByteReader& Read);

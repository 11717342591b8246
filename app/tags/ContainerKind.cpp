#include "app/tags/ContainerKind.h"

#include "app/tags/Id3Layout.h"

namespace {

// Ogg's first page holds the codec's identification header from byte 28 on.
TContainerKind OggKind(std::string_view Head) {
  const std::string_view packet = Head.size() > 28 ? Head.substr(28) : std::string_view();
  if (packet.substr(0, 7) == "\x01vorbis") return TContainerKind::OggVorbis;
  if (packet.substr(0, 8) == "OpusHead") return TContainerKind::OggOpus;
  if (packet.substr(0, 5) == "\x7F" "FLAC") return TContainerKind::OggFlac;
  if (packet.substr(0, 8) == "Speex   ") return TContainerKind::OggSpeex;
  return TContainerKind::None;
}

}  // namespace

TContainerKind SniffContainer(const TByteReader& Read) {
  const std::string bytes = Read(0, 64);
  const std::string_view Head(bytes);
  if (Head.substr(0, 4) == "fLaC") return TContainerKind::Flac;
  if (Head.substr(0, 4) == "OggS") return OggKind(Head);
  if (Head.size() >= 8 && Head.substr(4, 4) == "ftyp") return TContainerKind::Mp4;
  if (Head.substr(0, 4) == "MAC ") return TContainerKind::Ape;
  if (Head.substr(0, 4) == "wvpk") return TContainerKind::WavPack;
  if (Head.substr(0, 8) == "\x30\x26\xB2\x75\x8E\x66\xCF\x11") return TContainerKind::Asf;
  // substr throws past the end: a file of a few bytes starting "FORM" is no AIFF.
  if (Head.size() >= 12 && Head.substr(0, 4) == "FORM" && (Head.substr(8, 4) == "AIFF" || Head.substr(8, 4) == "AIFC"))
    return TContainerKind::Aiff;
  // Some encoders put an ID3v2 tag in front of a FLAC stream; TagLib reads past it.
  const TId3v2Layout id3 = LocateId3v2(Head);
  if (id3.Present && Read(id3.DeclaredSize, 4) == "fLaC") return TContainerKind::Flac;
  return TContainerKind::None;
}

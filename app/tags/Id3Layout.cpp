/*
 * Reads ID3v2 tag headers and frame headers of versions 2, 3 and 4 straight from a file's bytes.
 * LocateId3v2 turns the ten-byte header into a TId3v2Layout, and every other function takes that
 * layout together with the same bytes. TagBody drops the footer and undoes tag-wide
 * unsynchronisation for two frame walks. The strict walk stops at the first header that cannot be
 * a frame and serves frame listing and text checks; the lenient walk only reports flags.
 * WithoutExtendedHeader instead edits a copy of the raw tag and rewrites its size field to match.
 */
#include "app/tags/Id3Layout.h"

#include "platform/text/TextEncoding.h"

namespace {

// Each byte carries seven bits, so bytes 00 00 02 01 give (2 << 7) | 1 = 257.
uint32_t SyncSafe(const unsigned char* P) {
  return (uint32_t(P[0] & 0x7F) << 21) | (uint32_t(P[1] & 0x7F) << 14) | (uint32_t(P[2] & 0x7F) << 7) |
         uint32_t(P[3] & 0x7F);
}

// Most significant byte first; Count is at most 4 here, so the value fits.
uint32_t BigEndian(const unsigned char* P, int Count) {
  uint32_t value = 0;
  for (int i = 0; i < Count; ++i) value = (value << 8) | P[i];
  return value;
}

// Removes the zero byte the writer put after every 0xFF.
std::string Resynchronise(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  // Only a zero directly after 0xFF is dropped: "FF 00 E0" becomes "FF E0", and other zero bytes
  // stay.
  for (size_t i = 0; i < Bytes.size(); ++i) {
    out.push_back(Bytes[i]);
    if (static_cast<unsigned char>(Bytes[i]) == 0xFF && i + 1 < Bytes.size() && Bytes[i + 1] == 0) ++i;
  }
  return out;
}

// Padding zero bytes fail this test, which is how the strict walk finds where the frames end.
bool IsFrameIdChar(char C) { return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); }

}  // namespace

TId3v2Layout LocateId3v2(std::string_view Bytes) {
  TId3v2Layout layout;
  if (Bytes.size() < 10 || Bytes.substr(0, 3) != "ID3") return layout;
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  // The version must be 2 to 4 and the revision not 0xFF, and a size byte with its top bit set is
  // not sync-safe, so any of these marks a damaged header.
  if (p[3] < 2 || p[3] > 4 || p[4] == 0xFF) return layout;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return layout;
  layout.Present = true;
  layout.Major = p[3];
  layout.Revision = p[4];
  layout.Flags = p[5];
  // Header plus declared body: size bytes 00 00 02 01 give 10 + 257 = 267, and a version 4 footer
  // makes it 277.
  size_t total = 10 + size_t(SyncSafe(p + 6));
  if (layout.Major == 4 && (layout.Flags & 0x10)) total += 10;  // footer
  layout.DeclaredSize = total;
  layout.TotalSize = total < Bytes.size() ? total : Bytes.size();
  return layout;
}

namespace {

// The tag's frames and padding: without the footer, and before version 4 with the tag-wide
// unsynchronisation undone (in version 4 each frame says so).
std::string TagBody(std::string_view Bytes, const TId3v2Layout& Layout) {
  // Callers check that TotalSize is over 10 first, so the substring starts inside the bytes.
  std::string_view raw = Bytes.substr(10, Layout.TotalSize - 10);
  if (Layout.Major == 4 && (Layout.Flags & 0x10) && raw.size() >= 10) raw.remove_suffix(10);
  // Version 4 marks unsynchronisation per frame, so its body is returned as it is.
  return (Layout.Major < 4 && (Layout.Flags & 0x80)) ? Resynchronise(raw) : std::string(raw);
}

size_t FrameHeaderLength(const TId3v2Layout& Layout) { return Layout.Major == 2 ? 6 : 10; }

uint32_t FrameSize(const unsigned char* Header, const TId3v2Layout& Layout) {
  if (Layout.Major == 2) return BigEndian(Header + 3, 3);
  if (Layout.Major == 3) return BigEndian(Header + 4, 4);
  return SyncSafe(Header + 4);
}

uint32_t FrameFlags(const unsigned char* Header, const TId3v2Layout& Layout) {
  return Layout.Major == 2 ? 0u : BigEndian(Header + 8, 2);
}

// Calls Visit(identifier, flags, payload) for each frame.
template <typename TVisit>
void WalkFrames(std::string_view Bytes, const TId3v2Layout& Layout, TVisit Visit) {
  if (!Layout.Present || Layout.TotalSize <= 10) return;
  const std::string body = TagBody(Bytes, Layout);
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  size_t pos = 0;
  // A version 4 extended header's size counts itself, while a version 3 size leaves out its own
  // four bytes, hence the + 4. A size past the body simply fails the loop test below.
  if (Layout.Major >= 3 && (Layout.Flags & 0x40) && body.size() >= 4) {
    const uint32_t extended = Layout.Major == 4 ? SyncSafe(p) : BigEndian(p, 4) + 4;
    pos = extended;
  }
  const size_t idLength = Layout.Major == 2 ? 3 : 4;
  const size_t headerLength = FrameHeaderLength(Layout);
  while (pos + headerLength <= body.size()) {
    const std::string id = body.substr(pos, idLength);
    bool valid = true;
    for (char c : id) valid = valid && IsFrameIdChar(c);
    if (!valid) break;
    const uint32_t size = FrameSize(p + pos, Layout);
    // A zero-sized frame or one running past the body ends the walk, so no later frame is visited.
    if (size == 0 || pos + headerLength + size > body.size()) break;
    // The payload views the local copy body, so Visit must not keep it after the walk returns.
    Visit(id, FrameFlags(p + pos, Layout), std::string_view(body).substr(pos + headerLength, size));
    pos += headerLength + size;
  }
}

// Where a version 3 extended header ends for a reader that sizes it by its CRC flag alone, as
// id3lib does, whatever size it declares.
size_t EndOfExtendedHeaderByFlags(const unsigned char* Body, size_t BodySize) {
  // Size field (4), flags (2) and padding size (4) make 10 bytes, plus a 4-byte CRC when the first
  // flag byte has its top bit set.
  if (BodySize < 6) return BodySize;
  return (Body[4] & 0x80) ? 14 : 10;
}

// Calls Visit(flags) for every frame header a lenient reader takes: one after another until a
// zero byte (padding) or a frame that runs past the tag, passing over empty frames and any
// identifier. id3lib walks so, and so meets frames the strict walk above never reaches.
template <typename TVisit>
void WalkFrameHeadersLeniently(std::string_view Bytes, const TId3v2Layout& Layout, TVisit Visit) {
  if (!Layout.Present || Layout.TotalSize <= 10) return;
  const std::string body = TagBody(Bytes, Layout);
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  size_t pos = 0;
  if (Layout.Major == 3 && (Layout.Flags & 0x40)) pos = EndOfExtendedHeaderByFlags(p, body.size());
  if (Layout.Major == 4 && (Layout.Flags & 0x40) && body.size() >= 4) pos = SyncSafe(p);
  const size_t headerLength = FrameHeaderLength(Layout);
  while (pos + headerLength <= body.size() && p[pos] != 0) {
    const size_t end = pos + headerLength + FrameSize(p + pos, Layout);
    // Flags are reported before the overrun test, so a frame that runs past the tag still counts
    // before the walk stops. An empty frame advances by its header alone.
    Visit(FrameFlags(p + pos, Layout));
    if (end > body.size()) break;
    pos = end;
  }
}

}  // namespace

std::vector<std::string> ListId3v2Frames(std::string_view Bytes, const TId3v2Layout& Layout) {
  std::vector<std::string> ids;
  WalkFrames(Bytes, Layout, [&](const std::string& Id, uint32_t, std::string_view) { ids.push_back(Id); });
  return ids;
}

bool HasPackedFrames(std::string_view Bytes, const TId3v2Layout& Layout) {
  // Version 3 keeps compression and encryption in 0x0080 and 0x0040, version 4 in 0x0008 and
  // 0x0004. Version 2 headers report no flags, so they never match.
  const uint32_t packed = Layout.Major == 3 ? 0x00C0 : 0x000C;  // compression, encryption
  bool found = false;
  WalkFrameHeadersLeniently(Bytes, Layout, [&](uint32_t Flags) { found = found || (Flags & packed) != 0; });
  return found;
}

bool HasId3v1(std::string_view Bytes) {
  return Bytes.size() >= 128 && Bytes.substr(Bytes.size() - 128, 3) == "TAG";
}

bool HasUndecodableText(std::string_view Bytes, const TId3v2Layout& Layout) {
  // Only version 4 defines encoding byte 3, which is the one checked.
  if (Layout.Major != 4) return false;
  bool found = false;
  WalkFrames(Bytes, Layout, [&](const std::string& Id, uint32_t Flags, std::string_view Payload) {
    // Skipped are non-text frames, compressed or encrypted payloads and encodings other than
    // UTF-8. The payload's first byte is the encoding.
    if (Id[0] != 'T' || (Flags & 0x000C) != 0 || Payload.empty() || Payload[0] != 3) return;
    // Flag 0x0002 marks unsynchronisation of this one frame, undone before validating.
    const std::string text = (Flags & 0x0002) ? Resynchronise(Payload.substr(1)) : std::string(Payload.substr(1));
    found = found || !IsValidUtf8(text);
  });
  return found;
}

std::string WithoutExtendedHeader(std::string_view TagBytes, const TId3v2Layout& Layout) {
  std::string tag(TagBytes);
  const bool wholeTagUnsynchronised = Layout.Major == 3 && (Layout.Flags & 0x80);
  // Returned unchanged when there is nothing to remove, when a version 3 tag is unsynchronised as
  // a whole (the size read at offset 10 would be unsynchronised bytes), or when fewer than 14
  // bytes leave no room for the extended header's size.
  if (!Layout.Present || Layout.Major < 3 || !(Layout.Flags & 0x40) || wholeTagUnsynchronised || tag.size() < 14)
    return tag;
  const auto* p = reinterpret_cast<const unsigned char*>(tag.data()) + 10;
  const size_t extended = Layout.Major == 4 ? SyncSafe(p) : BigEndian(p, 4) + 4;
  if (extended < 4 || 10 + extended > Layout.TotalSize) return tag;
  // For a tag declaring 100 body bytes with a 6-byte extended header, the 6 bytes after the header
  // go, flag 0x40 is cleared and the size becomes 94.
  tag.erase(10, extended);
  tag[5] = static_cast<char>(Layout.Flags & ~0x40);
  const size_t size = SyncSafe(reinterpret_cast<const unsigned char*>(tag.data()) + 6) - extended;
  // Writes seven bits per byte, most significant first, as SyncSafe reads them.
  for (int i = 0; i < 4; ++i) tag[6 + i] = static_cast<char>((size >> (7 * (3 - i))) & 0x7F);
  return tag;
}

bool HasLaterEncodings(std::string_view Bytes, const TId3v2Layout& Layout) {
  if (Layout.Major >= 4) return false;
  bool found = false;
  WalkFrames(Bytes, Layout, [&](const std::string& Id, uint32_t, std::string_view Payload) {
    // Identifiers starting with T cover the text frames of both versions; COMM/USLT and COM/ULT
    // are the version 3 and version 2 comment and lyrics frames. An encoding byte above 1
    // (Latin-1, UTF-16 with mark) is reported.
    const bool text = Id[0] == 'T' || Id == "COMM" || Id == "USLT" || Id == "COM" || Id == "ULT";
    found = found || (text && !Payload.empty() && static_cast<unsigned char>(Payload[0]) > 1);
  });
  return found;
}

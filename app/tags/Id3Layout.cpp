#include "app/tags/Id3Layout.h"

namespace {

uint32_t SyncSafe(const unsigned char* P) {
  return (uint32_t(P[0] & 0x7F) << 21) | (uint32_t(P[1] & 0x7F) << 14) | (uint32_t(P[2] & 0x7F) << 7) |
         uint32_t(P[3] & 0x7F);
}

uint32_t BigEndian(const unsigned char* P, int Count) {
  uint32_t value = 0;
  for (int i = 0; i < Count; ++i) value = (value << 8) | P[i];
  return value;
}

// Removes the zero byte the writer put after every 0xFF.
std::string Resynchronise(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  for (size_t i = 0; i < Bytes.size(); ++i) {
    out.push_back(Bytes[i]);
    if (static_cast<unsigned char>(Bytes[i]) == 0xFF && i + 1 < Bytes.size() && Bytes[i + 1] == 0) ++i;
  }
  return out;
}

bool IsFrameIdChar(char C) { return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); }

}  // namespace

TId3v2Layout LocateId3v2(std::string_view Bytes) {
  TId3v2Layout layout;
  if (Bytes.size() < 10 || Bytes.substr(0, 3) != "ID3") return layout;
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  if (p[3] < 2 || p[3] > 4 || p[4] == 0xFF) return layout;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return layout;
  layout.Present = true;
  layout.Major = p[3];
  layout.Revision = p[4];
  layout.Flags = p[5];
  size_t total = 10 + size_t(SyncSafe(p + 6));
  if (layout.Major == 4 && (layout.Flags & 0x10)) total += 10;  // footer
  layout.TotalSize = total < Bytes.size() ? total : Bytes.size();
  return layout;
}

std::vector<std::string> ListId3v2Frames(std::string_view Bytes, const TId3v2Layout& Layout) {
  std::vector<std::string> ids;
  if (!Layout.Present || Layout.TotalSize <= 10) return ids;
  std::string_view raw = Bytes.substr(10, Layout.TotalSize - 10);
  if (Layout.Major == 4 && (Layout.Flags & 0x10) && raw.size() >= 10) raw.remove_suffix(10);
  // Before version 4 unsynchronisation covers the whole body; in version 4 each frame says so.
  const std::string body = (Layout.Major < 4 && (Layout.Flags & 0x80)) ? Resynchronise(raw) : std::string(raw);
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  size_t pos = 0;
  if (Layout.Major >= 3 && (Layout.Flags & 0x40) && body.size() >= 4) {
    const uint32_t extended = Layout.Major == 4 ? SyncSafe(p) : BigEndian(p, 4) + 4;
    pos = extended;
  }
  const size_t idLength = Layout.Major == 2 ? 3 : 4;
  const size_t headerLength = Layout.Major == 2 ? 6 : 10;
  while (pos + headerLength <= body.size()) {
    const std::string id = body.substr(pos, idLength);
    bool valid = true;
    for (char c : id) valid = valid && IsFrameIdChar(c);
    if (!valid) break;
    uint32_t size = 0;
    if (Layout.Major == 2) size = BigEndian(p + pos + 3, 3);
    else if (Layout.Major == 3) size = BigEndian(p + pos + 4, 4);
    else size = SyncSafe(p + pos + 4);
    if (size == 0 || pos + headerLength + size > body.size()) break;
    ids.push_back(id);
    pos += headerLength + size;
  }
  return ids;
}

bool HasId3v1(std::string_view Bytes) {
  return Bytes.size() >= 128 && Bytes.substr(Bytes.size() - 128, 3) == "TAG";
}

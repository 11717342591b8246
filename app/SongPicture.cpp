/*
 * Tells a picture's kind from a few leading bytes, maps kinds to extensions, loads pictures by
 * extension, and saves tag picture data under a name whose extension comes from its own bytes.
 * Files (DetectPictureType reads the bytes) and data in memory (SaveTagPictureAs slices it) go
 * through the same TypeOfBytes test.
 */
#include "app/SongPicture.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/fs/AtomicFile.h"

namespace {

// Searches for Text at every position within the first Count bytes. A Text longer than Count never
// matches, so short or empty input is ptUnknown.
bool Contains(const char* Bytes, size_t Count, const char* Text) {
  const size_t Length = std::strlen(Text);
  for (size_t i = 0; i + Length <= Count; ++i)
    if (std::memcmp(Bytes + i, Text, Length) == 0) return true;
  return false;
}

// The tests run in this order, so bytes holding both "BM" and "PNG" count as a bitmap. "JFIF" is
// only looked for in the bytes from offset 6, where a JPEG's JFIF marker sits.
TPictureType TypeOfBytes(const char* Head, size_t HeadCount, const char* At6, size_t At6Count) {
  if (Contains(Head, HeadCount, "BM")) return ptBmp;
  if (Contains(Head, HeadCount, "PNG")) return ptPng;
  if (Contains(Head, HeadCount, "GIF")) return ptGif;
  return Contains(At6, At6Count, "JFIF") ? ptJpeg : ptUnknown;
}

std::string Extension(const std::string& Path) {
  std::string Ext = std::filesystem::path(Path).extension().string();
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Ext;
}

}  // namespace

TPictureType DetectPictureType(const std::string& Path) {
  FILE* File = std::fopen(Path.c_str(), "rb");
  if (File == nullptr) return ptUnknown;
  char Head[5] = {}, At6[5] = {};
  const size_t HeadCount = std::fread(Head, 1, 5, File);
  size_t At6Count = 0;
  // A file of six bytes or fewer reads nothing here, so At6Count stays 0 and the JPEG test cannot
  // match.
  if (std::fseek(File, 6, SEEK_SET) == 0) At6Count = std::fread(At6, 1, 5, File);
  std::fclose(File);
  return TypeOfBytes(Head, HeadCount, At6, At6Count);
}

const char* PictureExtension(TPictureType Type) {
  switch (Type) {
    case ptJpeg: return ".jpg";
    case ptBmp: return ".bmp";
    case ptPng: return ".png";
    case ptGif: return ".gif";
    default: return "";
  }
}

QImage LoadSongPicture(const std::string& Path) {
  const std::string Ext = Extension(Path);
  // The extension is lower-cased first, so "A.JPG" loads as JPEG. Every other extension has no
  // format and returns a null image.
  const char* Format = Ext == ".bmp" ? "BMP" : Ext == ".jpg" || Ext == ".jpeg" ? "JPEG" : Ext == ".gif" ? "GIF" : nullptr;
  if (Format == nullptr) return {};
  return QImage(QString::fromStdString(Path), Format);
}

std::string SaveTagPicture(const std::string& Folder, const std::string& Data) {
  return SaveTagPictureAs(Folder, "output", Data);
}

std::string SaveTagPictureAs(const std::string& Folder, const std::string& Stem, const std::string& Data) {
  const size_t HeadCount = std::min<size_t>(Data.size(), 5);
  // Example: 10 bytes give HeadCount 5 and At6Count 4 (bytes 6 to 9). Six bytes or fewer give
  // At6Count 0, and the pointer then stays at the start, where nothing is read.
  const size_t At6Count = Data.size() > 6 ? std::min<size_t>(Data.size() - 6, 5) : 0;
  const TPictureType Type = TypeOfBytes(Data.data(), HeadCount, Data.data() + (At6Count ? 6 : 0), At6Count);
  // An empty Folder is refused, so the picture is never written as "/output…" at the root.
  if (Type == ptUnknown || Folder.empty()) return "";
  const std::string Path = Folder + "/" + Stem + PictureExtension(Type);
  return WriteFileAtomically(Path, Data) ? Path : "";
}

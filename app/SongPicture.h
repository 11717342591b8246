#pragma once
// The song picture of a tag: what kind of file it is and loading it for the playlist window.
#include <QImage>
#include <string>

enum TPictureType : int { ptUnknown = 0, ptJpeg = 1, ptBmp = 2, ptPng = 3, ptGif = 4 };

// Judged by the signature: "BM", "PNG" or "GIF" in the first five bytes, "JFIF" at offset 6.
// An unreadable file is ptUnknown.
TPictureType DetectPictureType(const std::string& Path);
// ".jpg", ".bmp", ".png", ".gif"; empty for ptUnknown.
const char* PictureExtension(TPictureType Type);
// Chosen by the extension; bitmaps, JPEG and GIF load, everything else (PNG too) gives a null
// image, so that the caller shows its logo instead.
QImage LoadSongPicture(const std::string& Path);
// Writes Data as "output" plus the extension of its kind into Folder, through a temporary name,
// and answers the path; empty when the kind is unknown or the file could not be written.
std::string SaveTagPicture(const std::string& Folder, const std::string& Data);
// The same under another name than "output".
std::string SaveTagPictureAs(const std::string& Folder, const std::string& Stem, const std::string& Data);

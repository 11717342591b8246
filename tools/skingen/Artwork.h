#pragma once
// The two bitmap lists the player ships with, drawn entry by entry.
#include <QImage>
#include <vector>

namespace art {

struct TArtEntry {
  const char* Name;
  QImage Image;
  int BitCount;          // 16, 24 or 32, as stored
  bool Rgb565 = false;   // for 16 bits
};

// The player window's list, 27 entries at the indexes its controls use.
std::vector<TArtEntry> PlayerArtwork();
// The playlist window's list, 19 entries.
std::vector<TArtEntry> PlaylistArtwork();
// The logo shown for songs without a picture, 144 x 144.
QImage Logo();

}  // namespace art

#pragma once
// The skins the player ships with, as "MBML" streams drawn by tools/skingen at build time.
// Defined in the tarq_skin_art library.
#include <QByteArray>

// The player window's list (27 bitmaps).
QByteArray PlayerSkinStream();
// The playlist window's list (19 bitmaps).
QByteArray PlaylistSkinStream();
// The logo shown for songs without a picture: a 144 x 144 BMP file's bytes ("tarqlogo.bmp").
QByteArray TarqLogoBitmap();

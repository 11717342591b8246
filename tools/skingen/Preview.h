#pragma once
// Pictures for people: every entry of a list enlarged with its index, and both windows put
// together from the real skinned controls.
#include <QImage>
#include <QStringList>

class TMMBitmapList;

namespace art {

QImage ContactSheet(const TMMBitmapList& List, const QStringList& Names, int Scale);
// Playing: Play lit, stereo, playlist shown; paused: Pause lit, mono, playlist hidden.
QImage PlayerMockup(TMMBitmapList& Player, bool Paused);
QImage PlaylistMockup(TMMBitmapList& Playlist);
QImage Enlarge(const QImage& Image, int Scale);

}  // namespace art

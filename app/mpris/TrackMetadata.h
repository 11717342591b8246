#pragma once
// The metadata the desktop shows for the loaded song: its id, length, title, artist, album,
// file and picture. The tag is read once per song; its picture is written to a file of its own
// so that the desktop can show it.
#include <QString>
#include <QVariantMap>
#include <string>

#include "app/mpris/MediaPlayerControl.h"

// The object path that names the track on the bus; the "no track" path when nothing is loaded.
QString TrackObjectPath(const TLoadedTrack& Track);

class TTrackMetadata {
 public:
  // Pictures go into ArtFolder, a folder of the user's own; without one no picture is offered.
  explicit TTrackMetadata(std::string ArtFolder);
  ~TTrackMetadata();
  TTrackMetadata(const TTrackMetadata&) = delete;
  TTrackMetadata& operator=(const TTrackMetadata&) = delete;

  // The map for the track; the same track as last time is answered without reading again.
  const QVariantMap& For(const TLoadedTrack& Track);

 private:
  void Read(const TLoadedTrack& Track);
  QString ArtUrl(const std::string& Picture);

  std::string FArtFolder;
  std::string FArtFile;  // the picture of the present track, removed when another replaces it
  std::string FKey;
  bool FRead = false;
  QVariantMap FMap;
};

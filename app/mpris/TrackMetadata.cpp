#include "app/mpris/TrackMetadata.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/SongPicture.h"
#include "app/tags/SongTag.h"

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// Object path elements may hold letters, digits and '_' only.
QString PathElement(const std::string& Id) {
  QString Element;
  for (const char C : Id) Element += std::isalnum(static_cast<unsigned char>(C)) ? QChar(C) : QChar('_');
  return Element;
}

bool IsRegularFile(const std::string& Name) {
  std::error_code Error;
  return std::filesystem::is_regular_file(Name, Error);
}

}  // namespace

QString TrackObjectPath(const TLoadedTrack& Track) {
  if (Track.Id.empty()) return "/org/mpris/MediaPlayer2/TrackList/NoTrack";
  return "/org/tarq/Player/Track/" + PathElement(Track.Id);
}

TTrackMetadata::TTrackMetadata(std::string ArtFolder) : FArtFolder(std::move(ArtFolder)) {}

TTrackMetadata::~TTrackMetadata() {
  if (!FArtFile.empty()) std::remove(FArtFile.c_str());
}

const QVariantMap& TTrackMetadata::For(const TLoadedTrack& Track) {
  // A length corrected while the song plays is news to the desktop too.
  const std::string Key = Track.Id + '\n' + Track.FileName + '\n' + std::to_string(Track.LengthMs);
  if (!FRead || Key != FKey) {
    FKey = Key;
    FRead = true;
    Read(Track);
  }
  return FMap;
}

void TTrackMetadata::Read(const TLoadedTrack& Track) {
  FMap.clear();
  FMap["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(TrackObjectPath(Track)));
  if (Track.Id.empty()) return;
  if (Track.LengthMs > 0) FMap["mpris:length"] = qlonglong(Track.LengthMs * 1000);
  TSongTag Tag;
  if (!Track.FileName.empty()) Tag = ReadSongTag(Track.FileName).Tag;  // unreadable: no tag
  FMap["xesam:title"] = Tag.Title && !Tag.Title->empty() ? Text(*Tag.Title) : Text(Track.Caption);
  if (!Tag.ArtistName.empty()) FMap["xesam:artist"] = QStringList{Text(Tag.ArtistName)};
  if (!Tag.Album.empty()) FMap["xesam:album"] = Text(Tag.Album);
  if (IsRegularFile(Track.FileName)) FMap["xesam:url"] = QUrl::fromLocalFile(Text(Track.FileName)).toString();
  const QString Art = Tag.HasPicture ? ArtUrl(Tag.PictureData) : QString();
  if (!Art.isEmpty()) FMap["mpris:artUrl"] = Art;
}

// Each picture gets a name of its own: the desktop keeps what it loaded from a name, so a new
// picture under an old name would not be shown.
QString TTrackMetadata::ArtUrl(const std::string& Picture) {
  if (FArtFolder.empty()) return {};
  char Stem[32];
  std::snprintf(Stem, sizeof Stem, "art-%016zx", std::hash<std::string>{}(Picture));
  const std::string Saved = SaveTagPictureAs(FArtFolder, Stem, Picture);
  if (!FArtFile.empty() && FArtFile != Saved) std::remove(FArtFile.c_str());
  FArtFile = Saved;
  return Saved.empty() ? QString() : QUrl::fromLocalFile(Text(Saved)).toString();
}

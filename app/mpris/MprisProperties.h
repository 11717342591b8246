#pragma once
// The property values of the two media player interfaces, read from the player.
#include <QStringList>
#include <QVariantMap>

#include "app/mpris/MediaPlayerControl.h"
#include "app/mpris/TrackMetadata.h"

inline constexpr const char* kMprisRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

// The types of file the player takes, as the desktop file announces them.
QStringList SupportedMimeTypes();

// The root interface: name, desktop entry, what may be opened; none of it changes.
QVariantMap MprisRootProperties();

struct TPlayerAbilities {
  bool CanPlay, CanPause, CanSeek, CanGoNext, CanGoPrevious;
};
TPlayerAbilities AbilitiesOf(const IMediaPlayerControl& Player, const TLoadedTrack& Track);

// The player interface, "Position" included.
QVariantMap MprisPlayerProperties(const IMediaPlayerControl& Player, TTrackMetadata& Metadata);

QString PlaybackStatusText(TRemoteStatus Status);

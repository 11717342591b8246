/*
 * Builds the property maps that the bus service hands out for the root and player interfaces.
 * Every player value is read through IMediaPlayerControl on each call, so nothing here goes stale;
 * only Metadata keeps a cache of its own. AbilitiesOf is shared with the service's command
 * handling, so the Can flags the desktop sees and the commands the service accepts come from the
 * same rules.
 */
#include "app/mpris/MprisProperties.h"

QStringList SupportedMimeTypes() {
  return {"audio/x-wav",       "audio/wav",          "audio/vnd.wave",      "audio/mpeg",
          "audio/x-mpegurl",   "audio/mpegurl",      "application/x-tarq-playlist",
          "audio/flac",        "audio/x-flac",       "audio/ogg",           "audio/x-vorbis+ogg",
          "audio/x-opus+ogg",  "audio/x-speex",      "audio/mp4",           "audio/x-m4a",
          "audio/x-m4b",       "audio/aac",          "audio/x-aiff",        "audio/x-aifc",
          "audio/x-wavpack",   "audio/x-ape",        "audio/x-ms-wma",      "video/x-ms-asf",
          "audio/mp2",         "audio/x-mp2",        "application/vnd.apple.mpegurl",
          "audio/x-scpls",     "application/xspf+xml", "application/x-cue"};
}

QVariantMap MprisRootProperties() {
  return {{"CanQuit", true},
          {"CanRaise", true},
          {"HasTrackList", false},
          {"Identity", "Tarq Player"},
          {"DesktopEntry", "tarq-player"},
          {"SupportedUriSchemes", QStringList{"file"}},
          {"SupportedMimeTypes", SupportedMimeTypes()}};
}

// Any status other than Playing and Paused reaches the default and shows as "Stopped".
QString PlaybackStatusText(TRemoteStatus Status) {
  switch (Status) {
    case TRemoteStatus::Playing: return "Playing";
    case TRemoteStatus::Paused: return "Paused";
    default: return "Stopped";
  }
}

// CanPlay also holds while paused with an empty list, because resuming needs no items. CanSeek
// needs a known length because SetPosition checks the target against it; a track with LengthMs 0
// is never seekable.
TPlayerAbilities AbilitiesOf(const IMediaPlayerControl& Player, const TLoadedTrack& Track) {
  const bool Items = Player.HasItems();
  const bool Loaded = !Track.Id.empty();
  return {.CanPlay = Items || Player.Status() == TRemoteStatus::Paused,
          .CanPause = Loaded,
          .CanSeek = Loaded && Track.Seekable && Track.LengthMs > 0,
          .CanGoNext = Items,
          .CanGoPrevious = Items};
}

QVariantMap MprisPlayerProperties(const IMediaPlayerControl& Player, TTrackMetadata& Metadata) {
  // The track is read once, so Metadata and the Can flags describe the same item.
  const TLoadedTrack Track = Player.Track();
  const TPlayerAbilities Can = AbilitiesOf(Player, Track);
  // Position goes out in microseconds, so 2500 ms becomes 2500000. Rate, MinimumRate and
  // MaximumRate are all 1.0, which gives the desktop no speed to offer.
  return {{"PlaybackStatus", PlaybackStatusText(Player.Status())},
          {"Rate", 1.0},
          {"MinimumRate", 1.0},
          {"MaximumRate", 1.0},
          {"Metadata", Metadata.For(Track)},
          {"Volume", Player.Volume()},
          {"Position", qlonglong(Player.PositionMs() * 1000)},
          {"CanGoNext", Can.CanGoNext},
          {"CanGoPrevious", Can.CanGoPrevious},
          {"CanPlay", Can.CanPlay},
          {"CanPause", Can.CanPause},
          {"CanSeek", Can.CanSeek},
          {"CanControl", true}};
}

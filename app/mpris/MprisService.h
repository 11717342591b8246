#pragma once
// The player on the session bus as a media player the desktop's media keys, panels and
// "playerctl" can drive: the root and player interfaces at /org/mpris/MediaPlayer2, with their
// change and seek signals.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <string>

#include "app/mpris/MediaPlayerControl.h"
#include "app/mpris/TrackMetadata.h"

class TMprisService : public QDBusVirtualObject {
 public:
  // Milliseconds on a clock that never goes back; tests turn it by hand.
  using TClock = std::function<int64_t()>;
  static int64_t SteadyMs();

  // Player must outlive the service. Tag pictures go into ArtFolder (none: no pictures).
  TMprisService(IMediaPlayerControl& Player, std::string ArtFolder, TClock Clock = SteadyMs);
  ~TMprisService() override;

  // Shows the player on the bus under "org.mpris.MediaPlayer2.tarq", or when another player
  // holds that name under a name of this process's own. False when neither could be had.
  bool Register(QDBusConnection Bus);
  QString ServiceName() const { return FServiceName; }

  // Compares the player with what the bus was last told and announces the difference; a
  // position that moved otherwise than by playing is announced as a seek.
  void Refresh();

  QString introspect(const QString& Path) const override;
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override;

 private:
  bool HandleProperties(const QDBusMessage& Message);
  bool HandleRoot(const QDBusMessage& Message);
  bool HandlePlayer(const QDBusMessage& Message);
  void SeekBy(int64_t OffsetUs);
  void SetPosition(const QString& TrackPath, int64_t PositionUs);
  QVariantMap PropertiesOf(const QString& Interface);
  void Reply(const QDBusMessage& Message, const QVariantList& Arguments = {});
  void ReplyError(const QDBusMessage& Message, const QString& Name, const QString& Text);
  void AnnounceChanges(const QVariantMap& Now);
  void AnnounceSeek(int64_t PositionMs);
  void Remember(int64_t PositionMs, TRemoteStatus Status, const QString& Track);

  IMediaPlayerControl& FPlayer;
  TTrackMetadata FMetadata;
  TClock FClock;
  QDBusConnection FBus;
  QString FServiceName;
  bool FRegistered = false;
  QVariantMap FAnnounced;  // the player interface's values the bus was last told
  // Where the position was at the last look, to tell a seek from playing on.
  int64_t FLastPositionMs = 0;
  int64_t FLastLookMs = 0;
  TRemoteStatus FLastStatus = TRemoteStatus::Stopped;
  QString FLastTrack;
};

// Registers Service on the session bus. Without a session bus the player runs on without one
// and says so once on stderr; false then.
bool PublishOnSessionBus(TMprisService& Service);

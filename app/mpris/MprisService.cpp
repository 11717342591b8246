/*
 * Puts the player on the session bus as one virtual object and answers every message to it by hand
 * in handleMessage: Properties Get, GetAll and Set, the root methods and the player methods, with
 * introspection taken from a fixed XML text. Register must succeed first. It snapshots the player
 * properties into FAnnounced, records a position baseline, and only then connects the player's
 * OnChanged to Refresh. Each Refresh sends PropertiesChanged with just the values that differ from
 * FAnnounced. It then compares the position with how far playing could have moved it and emits
 * Seeked when it is outside that range. Commands are answered first, then run, then followed by a
 * Refresh.
 */
#include "app/mpris/MprisService.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/mpris/MprisProperties.h"

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kBusName = "org.mpris.MediaPlayer2.tarq";
// A position further than this outside where playing on could have taken it was moved by a seek.
constexpr int64_t kSeekToleranceMs = 1000;

// The methods and property types listed here must be kept in step with the handlers and property
// maps below. Clients take the types from this text, while the values come from PropertiesOf.
constexpr const char* kIntrospection = R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="out" name="value" type="v"/>
    </method>
    <method name="GetAll">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="out" name="properties" type="a{sv}"/>
    </method>
    <method name="Set">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="in" name="value" type="v"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

// Values as the bus carries them: object paths by their text, maps key by key.
bool Same(const QVariant& A, const QVariant& B) {
  // Values of different types never count as the same, so a changed type is always announced.
  if (A.metaType() != B.metaType()) return false;
  if (A.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return A.value<QDBusObjectPath>().path() == B.value<QDBusObjectPath>().path();
  // Maps are compared entry by entry through Same, so the track id inside Metadata is compared by
  // its path text and not by QVariant equality.
  if (A.metaType() == QMetaType::fromType<QVariantMap>()) {
    const QVariantMap MapA = A.toMap(), MapB = B.toMap();
    if (MapA.keys() != MapB.keys()) return false;
    for (auto It = MapA.cbegin(); It != MapA.cend(); ++It)
      if (!Same(It.value(), MapB.value(It.key()))) return false;
    return true;
  }
  return A == B;
}

// Each value() in the chain falls back to an empty value, so a map without Metadata or without a
// track id gives an empty string.
QString TrackPathOf(const QVariantMap& PlayerProperties) {
  return PlayerProperties.value("Metadata").toMap().value("mpris:trackid").value<QDBusObjectPath>().path();
}

}  // namespace

int64_t TMprisService::SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TMprisService::TMprisService(IMediaPlayerControl& Player, std::string ArtFolder, TClock Clock)
    : FPlayer(Player), FMetadata(std::move(ArtFolder)), FClock(std::move(Clock)), FBus(QString()) {}

// OnChanged is cleared first, so a change notice arriving after this point cannot call Refresh on
// a destroyed service. Names are only given back when Register had taken them.
TMprisService::~TMprisService() {
  FPlayer.OnChanged = nullptr;
  if (!FRegistered) return;
  FBus.unregisterService(FServiceName);
  FBus.unregisterObject(kObjectPath);
}

bool TMprisService::Register(QDBusConnection Bus) {
  FBus = Bus;
  // The object is registered before any name. If neither name can be had, it is unregistered again
  // and FRegistered stays false, which keeps Refresh inert.
  if (!FBus.isConnected() || !FBus.registerVirtualObject(kObjectPath, this, QDBusConnection::SingleNode)) return false;
  FServiceName = kBusName;
  if (!FBus.registerService(FServiceName)) {
    // Another player of ours (another user session on the same bus, a test) has the name.
    FServiceName = QString("%1.instance%2").arg(kBusName).arg(::getpid());
    if (!FBus.registerService(FServiceName)) {
      FBus.unregisterObject(kObjectPath);
      return false;
    }
  }
  FRegistered = true;
  // Position is dropped because AnnounceChanges never compares or stores it. The snapshot
  // therefore matches what later diffs use.
  FAnnounced = PropertiesOf(kMprisPlayerInterface);
  FAnnounced.remove("Position");
  Remember(FPlayer.PositionMs(), FPlayer.Status(), TrackPathOf(FAnnounced));
  // The hook is set last, so no Refresh can run before FAnnounced and the baseline exist.
  FPlayer.OnChanged = [this] { Refresh(); };
  return true;
}

void TMprisService::Refresh() {
  if (!FRegistered) return;
  const QVariantMap Now = PropertiesOf(kMprisPlayerInterface);
  AnnounceChanges(Now);
  // The position comes back from microseconds to milliseconds, the unit the baseline and clock
  // use.
  const int64_t Position = Now.value("Position").toLongLong() / 1000;
  const TRemoteStatus Status = FPlayer.Status();
  const QString Track = TrackPathOf(Now);
  // A seek is only looked for when both looks saw the same track and neither saw Stopped. A track
  // change, a stop or a start just takes a new baseline.
  if (Track == FLastTrack && FLastStatus != TRemoteStatus::Stopped && Status != TRemoteStatus::Stopped) {
    // Playing on moves the position forward by at most the time since the last look (less when
    // the sound stalled or was paused in between); anything else was a seek.
    const bool MayHavePlayed = FLastStatus == TRemoteStatus::Playing || Status == TRemoteStatus::Playing;
    // Example: the last look saw 10000 ms at clock 50000, and it is now 52000 while playing, so
    // Furthest is 12000. A position of 12800 is within tolerance, while 13500 (above 13000) or
    // 8500 (below 9000) counts as a seek. When paused at both looks, Furthest stays 10000.
    const int64_t Furthest = FLastPositionMs + (MayHavePlayed ? FClock() - FLastLookMs : 0);
    if (Position < FLastPositionMs - kSeekToleranceMs || Position > Furthest + kSeekToleranceMs) {
      // AnnounceSeek takes the new baseline itself, which is why Remember is skipped here.
      AnnounceSeek(Position);
      return;
    }
  }
  Remember(Position, Status, Track);
}

void TMprisService::Remember(int64_t PositionMs, TRemoteStatus Status, const QString& Track) {
  FLastPositionMs = PositionMs;
  // The clock is stamped here, so the next Refresh measures elapsed time from this look.
  FLastLookMs = FClock();
  FLastStatus = Status;
  FLastTrack = Track;
}

void TMprisService::AnnounceChanges(const QVariantMap& Now) {
  QVariantMap Changed;
  for (auto It = Now.cbegin(); It != Now.cend(); ++It) {
    // The position changes all the time while playing; the desktop asks for it when it wants it.
    if (It.key() == "Position") continue;
    // A key is taken when it is new or its value differs. FAnnounced is then updated with just
    // those keys, so it always holds the last values sent.
    if (!FAnnounced.contains(It.key()) || !Same(FAnnounced.value(It.key()), It.value())) Changed[It.key()] = It.value();
  }
  // No signal goes out when nothing differs. Repeated notices, including ones with no change,
  // therefore cost nothing on the bus.
  if (Changed.isEmpty()) return;
  for (auto It = Changed.cbegin(); It != Changed.cend(); ++It) FAnnounced[It.key()] = It.value();
  QDBusMessage Signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface, "PropertiesChanged");
  // Arguments are the interface, the changed values and an empty invalidated list, since every
  // change is sent with its value.
  Signal << QString(kMprisPlayerInterface) << Changed << QStringList();
  FBus.send(Signal);
}

void TMprisService::AnnounceSeek(int64_t PositionMs) {
  QDBusMessage Signal = QDBusMessage::createSignal(kObjectPath, kMprisPlayerInterface, "Seeked");
  // The position is sent in microseconds, and the baseline is reset to it so the seek is not
  // reported again on the next Refresh.
  Signal << qlonglong(PositionMs * 1000);
  FBus.send(Signal);
  Remember(PositionMs, FPlayer.Status(), TrackPathOf(FAnnounced));
}

QVariantMap TMprisService::PropertiesOf(const QString& Interface) {
  if (Interface == kMprisRootInterface) return MprisRootProperties();
  if (Interface == kMprisPlayerInterface) return MprisPlayerProperties(FPlayer, FMetadata);
  // An unknown interface gives an empty map, which HandleProperties reports as UnknownInterface.
  // Both known interfaces always give non-empty maps.
  return {};
}

void TMprisService::Reply(const QDBusMessage& Message, const QVariantList& Arguments) {
  FBus.send(Message.createReply(Arguments));
}

void TMprisService::ReplyError(const QDBusMessage& Message, const QString& Name, const QString& Text) {
  FBus.send(Message.createErrorReply(Name, Text));
}

// The same text is returned for any path, as the object is registered as a single node.
QString TMprisService::introspect(const QString&) const { return kIntrospection; }

bool TMprisService::handleMessage(const QDBusMessage& Message, const QDBusConnection&) {
  const QString Interface = Message.interface();
  if (Interface == kPropertiesInterface) return HandleProperties(Message);
  if (Interface == kMprisRootInterface) return HandleRoot(Message);
  if (Interface == kMprisPlayerInterface) return HandlePlayer(Message);
  // A call that names no interface is taken by whichever interface has the method.
  return Interface.isEmpty() && (HandleRoot(Message) || HandlePlayer(Message));
}

bool TMprisService::HandleProperties(const QDBusMessage& Message) {
  const QString Member = Message.member(), Signature = Message.signature();
  const QVariantList Args = Message.arguments();
  const bool Get = Member == "Get" && Signature == "ss", GetAll = Member == "GetAll" && Signature == "s",
             Set = Member == "Set" && Signature == "ssv";
  // The signature is checked before Args.at is used, so indexes 0 to 2 exist wherever they are
  // read below.
  if (!Get && !GetAll && !Set) {
    ReplyError(Message, "org.freedesktop.DBus.Error.InvalidArgs", "Get (ss), GetAll (s) or Set (ssv)");
    return true;
  }
  const QString Interface = Args.at(0).toString();
  const QVariantMap Properties = PropertiesOf(Interface);
  if (Properties.isEmpty()) {
    ReplyError(Message, "org.freedesktop.DBus.Error.UnknownInterface", "No interface " + Interface);
    return true;
  }
  if (GetAll) {
    Reply(Message, {Properties});
    return true;
  }
  const QString Name = Args.at(1).toString();
  if (!Properties.contains(Name)) {
    ReplyError(Message, "org.freedesktop.DBus.Error.UnknownProperty", "No property " + Name);
    return true;
  }
  if (Get) {
    // The value is wrapped in QDBusVariant so the reply carries it as the 'v' the introspection
    // declares.
    Reply(Message, {QVariant::fromValue(QDBusVariant(Properties.value(Name)))});
    return true;
  }
  const QVariant Value = Args.at(2).value<QDBusVariant>().variant();
  // Volume on the player interface is the only writable property, matching the one readwrite entry
  // in the introspection.
  if (Interface != kMprisPlayerInterface || Name != "Volume") {
    ReplyError(Message, "org.freedesktop.DBus.Error.PropertyReadOnly", Name + " cannot be set");
    return true;
  }
  // Only an exact double is accepted, so a client sending an integer 1 is refused.
  if (Value.metaType() != QMetaType::fromType<double>()) {
    ReplyError(Message, "org.freedesktop.DBus.Error.InvalidArgs", "Volume is a double");
    return true;
  }
  // Below silence is silence; above the volume control's top is its top.
  FPlayer.SetVolume(std::clamp(Value.toDouble(), 0.0, 1.0));
  Reply(Message);
  // Refresh runs after the reply so the new volume is announced at once.
  Refresh();
  return true;
}

bool TMprisService::HandleRoot(const QDBusMessage& Message) {
  const QString Member = Message.member();
  if (Member == "Raise")
    FPlayer.Raise();
  else if (Member == "Quit")
    FPlayer.Quit();
  else
    return false;
  Reply(Message);
  return true;
}

bool TMprisService::HandlePlayer(const QDBusMessage& Message) {
  const QString Member = Message.member(), Signature = Message.signature();
  const QVariantList Args = Message.arguments();
  // The abilities and the playing state are taken once, before any command changes them.
  const TPlayerAbilities Can = AbilitiesOf(FPlayer, FPlayer.Track());
  const bool Playing = FPlayer.Status() == TRemoteStatus::Playing;
  const auto Refuse = [&](const char* Error, const QString& Text) {
    ReplyError(Message, QString("org.freedesktop.DBus.Error.") + Error, Text);
    return true;
  };
  const auto Takes = [&](const char* Expected) { return Signature == Expected; };
  std::function<void()> Command;
  // A command that does not apply leaves Command empty, yet the call is still answered as a
  // success and nothing happens. For example, Next with no items behaves this way.
  if (Member == "Next") {
    if (Can.CanGoNext) Command = [this] { FPlayer.Next(); };
  } else if (Member == "Previous") {
    if (Can.CanGoPrevious) Command = [this] { FPlayer.Previous(); };
  } else if (Member == "Pause") {
    if (Playing) Command = [this] { FPlayer.Pause(); };
  } else if (Member == "PlayPause") {
    if (Playing)
      Command = [this] { FPlayer.Pause(); };
    else if (Can.CanPlay)
      Command = [this] { FPlayer.Play(); };
  } else if (Member == "Stop") {
    Command = [this] { FPlayer.Stop(); };
  } else if (Member == "Play") {
    if (Can.CanPlay && !Playing) Command = [this] { FPlayer.Play(); };
  } else if (Member == "Seek") {
    if (!Takes("x")) return Refuse("InvalidArgs", "Seek takes (x)");
    Command = [this, Offset = Args.at(0).toLongLong()] { SeekBy(Offset); };
  } else if (Member == "SetPosition") {
    if (!Takes("ox")) return Refuse("InvalidArgs", "SetPosition takes (ox)");
    Command = [this, Track = Args.at(0).value<QDBusObjectPath>().path(), Position = Args.at(1).toLongLong()] {
      SetPosition(Track, Position);
    };
  } else if (Member == "OpenUri") {
    if (!Takes("s")) return Refuse("InvalidArgs", "OpenUri takes (s)");
    const QUrl Url(Args.at(0).toString());
    // Argument and address problems are answered with an error before any reply, and nothing runs.
    if (!Url.isLocalFile()) return Refuse("NotSupported", "Only file: addresses can be opened");
    const std::string FileName = Url.toLocalFile().toStdString();
    if (!FPlayer.CanOpen(FileName)) return Refuse("NotSupported", "The player does not take files of this kind");
    Command = [this, FileName] { FPlayer.Open(FileName); };
  } else {
    return false;
  }
  // Answered before the command runs: a command may show a question (a missing file), and the
  // caller must not wait for the user to answer it.
  Reply(Message);
  if (Command) Command();
  // This Refresh does not depend on the player sending OnChanged for the command. A second notice
  // only repeats the comparison, and AnnounceChanges sends nothing when nothing differs.
  Refresh();
  return true;
}

void TMprisService::SeekBy(int64_t OffsetUs) {
  const TLoadedTrack Track = FPlayer.Track();
  if (!AbilitiesOf(FPlayer, Track).CanSeek) return;
  // The offset arrives in microseconds. Example: at 30000 ms an offset of -40000000 gives -10000,
  // which is raised to 0.
  const int64_t Target = std::max<int64_t>(0, FPlayer.PositionMs() + OffsetUs / 1000);
  // Beyond the end is the next song, as if this one had been played to its end.
  if (Target > Track.LengthMs) {
    FPlayer.Next();
    return;
  }
  FPlayer.SeekTo(Target);
  // The announced position is the one the player reports after the seek, not the requested target.
  AnnounceSeek(FPlayer.PositionMs());
}

void TMprisService::SetPosition(const QString& TrackPath, int64_t PositionUs) {
  const TLoadedTrack Track = FPlayer.Track();
  // A position meant for a song no longer loaded, or outside this one, is no request at all.
  if (!AbilitiesOf(FPlayer, Track).CanSeek || TrackPath != TrackObjectPath(Track) || PositionUs < 0 ||
      PositionUs > Track.LengthMs * 1000)
    return;
  FPlayer.SeekTo(PositionUs / 1000);
  AnnounceSeek(FPlayer.PositionMs());
}

// Both failures print one line on stderr and return false, and the player keeps running without
// the bus.
bool PublishOnSessionBus(TMprisService& Service) {
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected()) {
    std::fprintf(stderr, "tarq-player: no session bus (%s); the desktop's media controls cannot reach the player\n",
                 qPrintable(Bus.lastError().message()));
    return false;
  }
  if (!Service.Register(Bus)) {
    std::fprintf(stderr, "tarq-player: the player could not take a name on the session bus; the desktop's media "
                         "controls cannot reach it\n");
    return false;
  }
  return true;
}

// The media player interfaces on a private bus: what they report, what their commands do, and
// what they announce.
#include <QDBusObjectPath>
#include <QFile>
#include <QUrl>
#include <fstream>
#include <regex>

#include "tests/mpris/BusFixture.h"

namespace {

const QString kRoot = "org.mpris.MediaPlayer2";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";

// The track id travels as an object path, not a string, so it is read back through
// QDBusObjectPath.
QString TrackIdOf(const QVariantMap& Metadata) { return Metadata.value("mpris:trackid").value<QDBusObjectPath>().path(); }

// The MIME types the desktop file announces, in its order.
QStringList DesktopFileMimeTypes() {
  // TARQ_SOURCE_DIR is defined outside this file, so the desktop file is read from the source
  // tree.
  std::ifstream In(std::string(TARQ_SOURCE_DIR) + "/data/tarq-player.desktop");
  std::string Line;
  while (std::getline(In, Line))
    if (Line.starts_with("MimeType="))
      return QString::fromStdString(Line.substr(9)).split(';', Qt::SkipEmptyParts);
  // A missing file, or one with no MimeType line, gives an empty list, which the test below
  // rejects.
  return {};
}

}  // namespace

TEST_F(BusTest, TheRootInterfaceSaysWhatThePlayerIsAndRaisesAndQuitsIt) {
  StartService();
  EXPECT_EQ(Service->ServiceName(), "org.mpris.MediaPlayer2.tarq");
  const QDBusMessage Reply = Call("org.freedesktop.DBus.Properties", "GetAll", {kRoot});
  ASSERT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Reply.errorMessage().toStdString();
  // GetAll has one reply argument, a dictionary of every root property.
  const QVariantMap Root = MapOf(Reply.arguments().at(0));
  EXPECT_EQ(Root.value("Identity").toString(), "Tarq Player");
  EXPECT_EQ(Root.value("DesktopEntry").toString(), "tarq-player");
  EXPECT_TRUE(Root.value("CanQuit").toBool());
  EXPECT_TRUE(Root.value("CanRaise").toBool());
  EXPECT_FALSE(Root.value("HasTrackList").toBool());
  EXPECT_EQ(Root.value("SupportedUriSchemes").toStringList(), QStringList{"file"});
  const QStringList Announced = DesktopFileMimeTypes();
  ASSERT_FALSE(Announced.isEmpty());
  EXPECT_EQ(Root.value("SupportedMimeTypes").toStringList(), Announced) << "the same types as the desktop file";
  Call(kRoot, "Raise");
  Call(kRoot, "Quit");
  // Raise and Quit reach the player in the order they were sent.
  EXPECT_EQ(Player.Calls, (std::vector<std::string>{"Raise", "Quit"}));
}

TEST_F(BusTest, TransportCommandsDoWhatTheStateAllows) {
  using S = TRemoteStatus;
  struct TCase {
    S State;
    bool Items;
    const char* Member;
    std::vector<std::string> Calls;
  };
  // Each row sets the player's state and whether its list has items, sends one command, and gives
  // the player calls expected. An empty list means the command was accepted but not passed on. For
  // example, Play while already Playing calls nothing, PlayPause while Stopped with items calls
  // Play, and Next with an empty list calls nothing.
  const TCase Cases[] = {
      {S::Stopped, true, "Play", {"Play"}},        {S::Paused, true, "Play", {"Play"}},
      {S::Playing, true, "Play", {}},              {S::Stopped, false, "Play", {}},
      {S::Playing, true, "Pause", {"Pause"}},      {S::Stopped, true, "Pause", {}},
      {S::Paused, true, "Pause", {}},              {S::Playing, true, "PlayPause", {"Pause"}},
      {S::Paused, true, "PlayPause", {"Play"}},    {S::Stopped, true, "PlayPause", {"Play"}},
      {S::Stopped, false, "PlayPause", {}},        {S::Playing, true, "Stop", {"Stop"}},
      {S::Playing, true, "Next", {"Next"}},        {S::Stopped, false, "Next", {}},
      {S::Playing, true, "Previous", {"Previous"}}, {S::Stopped, false, "Previous", {}},
  };
  StartService();
  for (const TCase& Case : Cases) {
    Player.State = Case.State;
    Player.Items = Case.Items;
    // Once loaded, the song stays for the later rows, because nothing here clears Loaded.
    if (Case.State != S::Stopped) Player.LoadSong();
    Player.Calls.clear();
    const QDBusMessage Reply = CallPlayer(Case.Member);
    // A command that does nothing still gets a normal reply, not an error.
    EXPECT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Case.Member;
    EXPECT_EQ(Player.Calls, Case.Calls) << Case.Member << " in state " << static_cast<int>(Case.State)
                                        << (Case.Items ? "" : " with an empty list");
  }
}

TEST_F(BusTest, PlayerPropertiesShowTheLoadedSong) {
  StartService();
  // Before any song: Stopped, the no-track id, and no seeking or pausing, while control is still
  // allowed.
  EXPECT_EQ(PlayerProperty("PlaybackStatus").toString(), "Stopped");
  EXPECT_EQ(TrackIdOf(MapOf(PlayerProperty("Metadata"))), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  EXPECT_FALSE(PlayerProperty("CanSeek").toBool());
  EXPECT_FALSE(PlayerProperty("CanPause").toBool());
  EXPECT_TRUE(PlayerProperty("CanControl").toBool());

  Player.LoadSong("item_3");
  Player.State = TRemoteStatus::Paused;
  Player.Position = 61500;
  Player.Level = 0.25;
  EXPECT_EQ(PlayerProperty("PlaybackStatus").toString(), "Paused");
  // The player keeps milliseconds and the bus speaks microseconds, so 61500 ms reads as 61500000.
  EXPECT_EQ(PlayerProperty("Position").toLongLong(), 61500000);
  EXPECT_DOUBLE_EQ(PlayerProperty("Volume").toDouble(), 0.25);
  for (const char* Can : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
    EXPECT_TRUE(PlayerProperty(Can).toBool()) << Can;
  const QVariantMap Metadata = MapOf(PlayerProperty("Metadata"));
  EXPECT_EQ(TrackIdOf(Metadata), "/org/tarq/Player/Track/item_3");
  // The 180000 ms set by LoadSong becomes 180000000 microseconds.
  EXPECT_EQ(Metadata.value("mpris:length").toLongLong(), 180000000);
  EXPECT_EQ(Metadata.value("xesam:title").toString(), "song.wav") << "without a tag, the file's name";
  EXPECT_FALSE(Metadata.contains("mpris:artUrl"));
  // A CD track cannot be sought in.
  Player.Loaded = {"cd_D_2", "", "Track 2  (D:)", 200000, false};
  EXPECT_FALSE(PlayerProperty("CanSeek").toBool());
  EXPECT_EQ(MapOf(PlayerProperty("Metadata")).value("xesam:title").toString(), "Track 2  (D:)");

  // An unknown property name gets an error reply, not an empty value.
  const QDBusMessage Unknown = Call("org.freedesktop.DBus.Properties", "Get", {kPlayer, "Shape"});
  EXPECT_EQ(Unknown.type(), QDBusMessage::ErrorMessage);
}

TEST_F(BusTest, SeekAndSetPositionStayInsideTheSongAndAnnounceTheSeek) {
  struct TCase {
    const char* What;
    const char* Member;
    QVariantList Arguments;
    std::vector<std::string> Calls;
    int64_t Seeked;  // -1: no seek announced
  };
  // SetPosition names its song by the track id, as an object path.
  const auto Id = [](const char* Path) { return QVariant::fromValue(QDBusObjectPath(Path)); };
  // Each case starts at 60000 ms in a 180000 ms song. Seek is relative: +5000000 µs gives 65000
  // ms, and -90000000 clamps to 0. +200000000 passes the end, so it moves to the next song and
  // announces no seek. SetPosition is absolute. It is ignored for another song's id, and for any
  // position outside 0..180000000 µs; 180000001 is one past the end.
  const TCase Cases[] = {
      {"forward", "Seek", {qlonglong(5000000)}, {"SeekTo 65000"}, 65000000},
      {"back before the start", "Seek", {qlonglong(-90000000)}, {"SeekTo 0"}, 0},
      {"beyond the end", "Seek", {qlonglong(200000000)}, {"Next"}, -1},
      {"to a point", "SetPosition", {Id("/org/tarq/Player/Track/item_1"), qlonglong(30000000)}, {"SeekTo 30000"}, 30000000},
      {"of another song", "SetPosition", {Id("/org/tarq/Player/Track/item_2"), qlonglong(30000000)}, {}, -1},
      {"past the end", "SetPosition", {Id("/org/tarq/Player/Track/item_1"), qlonglong(180000001)}, {}, -1},
      {"before the start", "SetPosition", {Id("/org/tarq/Player/Track/item_1"), qlonglong(-1)}, {}, -1},
  };
  StartService();
  for (const TCase& Case : Cases) {
    Player.LoadSong("item_1");
    Player.State = TRemoteStatus::Playing;
    Player.Position = 60000;
    // OnChanged lets the service take in the reset starting point. Any Seeked that this causes is
    // drained by Signals and then forgotten, so only the command's own announcement is counted.
    Player.OnChanged();
    Signals("Seeked");
    Player.Calls.clear();
    ForgetSignals();
    const QDBusMessage Reply = CallPlayer(Case.Member, Case.Arguments);
    EXPECT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Case.What << ": " << Reply.errorMessage().toStdString();
    EXPECT_EQ(Player.Calls, Case.Calls) << Case.What;
    const std::vector<QDBusMessage> Seeks = Signals("Seeked");
    if (Case.Seeked < 0) {
      EXPECT_TRUE(Seeks.empty()) << Case.What;
    } else {
      ASSERT_EQ(Seeks.size(), 1u) << Case.What;
      EXPECT_EQ(Seeks[0].arguments().at(0).toLongLong(), Case.Seeked) << Case.What;
    }
  }
  // With the song marked as not seekable, a relative seek is not passed on.
  Player.Loaded.Seekable = false;
  Player.Calls.clear();
  CallPlayer("Seek", {qlonglong(5000000)});
  EXPECT_TRUE(Player.Calls.empty()) << "no seeking where the song cannot be sought in";
  // A string where a number is expected is refused with an error.
  EXPECT_EQ(CallPlayer("Seek", {QString("5")}).type(), QDBusMessage::ErrorMessage) << "wrong argument type";
}

TEST_F(BusTest, VolumeIsTheOnePropertyToSetAndStaysInRange) {
  StartService();
  struct TCase {
    double Asked, Set;
  };
  // Values outside 0..1 are clamped: -0.5 sets 0 and 1.8 sets 1.
  for (const TCase Case : {TCase{0.75, 0.75}, TCase{-0.5, 0.0}, TCase{1.8, 1.0}}) {
    const QDBusMessage Reply = SetProperty(kPlayer, "Volume", Case.Asked);
    EXPECT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Reply.errorMessage().toStdString();
    EXPECT_DOUBLE_EQ(Player.Level, Case.Set) << Case.Asked;
  }
  // A value of the wrong type gives InvalidArgs. Setting any other property, on either interface,
  // gives PropertyReadOnly.
  EXPECT_EQ(SetProperty(kPlayer, "Volume", QString("loud")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(SetProperty(kRoot, "Identity", QString("Other")).errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly");
  EXPECT_EQ(SetProperty(kPlayer, "PlaybackStatus", QString("Playing")).errorName(),
            "org.freedesktop.DBus.Error.PropertyReadOnly");
  // The refused sets leave the last accepted value, 1.0 from the clamped 1.8.
  EXPECT_DOUBLE_EQ(Player.Level, 1.0);
}

TEST_F(BusTest, OpenUriTakesLocalFilesOfKindsThePlayerPlays) {
  StartService();
  // The URI is decoded into a local path, %20 becoming a space, before it reaches Open.
  EXPECT_EQ(CallPlayer("OpenUri", {QString("file:///music/two%20words.mp3")}).type(), QDBusMessage::ReplyMessage);
  // Only file URIs of kinds that CanOpen accepts are passed on. Other schemes, and files of
  // unknown kinds, answer NotSupported and call nothing.
  EXPECT_EQ(CallPlayer("OpenUri", {QString("http://example.org/stream.mp3")}).errorName(),
            "org.freedesktop.DBus.Error.NotSupported");
  EXPECT_EQ(CallPlayer("OpenUri", {QString("file:///home/me/letter.txt")}).errorName(),
            "org.freedesktop.DBus.Error.NotSupported");
  EXPECT_EQ(Player.Calls, std::vector<std::string>{"Open /music/two words.mp3"});
}

TEST_F(BusTest, ChangesAreAnnouncedOnceAndThePositionNever) {
  StartService();
  Player.LoadSong("item_1");
  Player.State = TRemoteStatus::Playing;
  Player.OnChanged();
  // Loading and playing changes several properties at once, yet a single PropertiesChanged carries
  // all of them.
  std::vector<QDBusMessage> Changes = Signals("PropertiesChanged");
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0].arguments().at(0).toString(), kPlayer);
  QVariantMap Changed = MapOf(Changes[0].arguments().at(1));
  EXPECT_EQ(Changed.value("PlaybackStatus").toString(), "Playing");
  EXPECT_EQ(TrackIdOf(MapOf(Changed.value("Metadata"))), "/org/tarq/Player/Track/item_1");
  EXPECT_TRUE(Changed.value("CanSeek").toBool());
  // Position is never put in PropertiesChanged. Volume is left out because it did not change.
  EXPECT_FALSE(Changed.contains("Position"));
  EXPECT_FALSE(Changed.contains("Volume")) << "only what changed";

  ForgetSignals();
  // The clock and the position advance together by 250 ms, as in normal playback, so there is
  // neither a change nor a seek to announce.
  Now += 250;
  Player.Position += 250;
  Player.OnChanged();
  EXPECT_TRUE(Signals("PropertiesChanged").empty()) << "playing on changes nothing to announce";
  EXPECT_TRUE(Signals("Seeked").empty());

  Player.Level = 0.9;
  Player.LoadSong("item_2", "/music/other.wav");
  Player.OnChanged();
  Changes = Signals("PropertiesChanged");
  ASSERT_EQ(Changes.size(), 1u);
  Changed = MapOf(Changes[0].arguments().at(1));
  // Only the two changed properties are sent. QVariantMap keeps its keys sorted, so this order
  // says nothing about the order they were sent in.
  EXPECT_EQ(Changed.keys(), (QStringList{"Metadata", "Volume"}));
  EXPECT_EQ(TrackIdOf(MapOf(Changed.value("Metadata"))), "/org/tarq/Player/Track/item_2");
}

TEST_F(BusTest, AJumpOfThePositionIsAnnouncedAsASeek) {
  StartService();
  Player.LoadSong();
  Player.State = TRemoteStatus::Playing;
  Player.Position = 10000;
  Player.OnChanged();
  struct TStep {
    const char* What;
    int64_t Elapsed, Position;
    TRemoteStatus State;
    bool Seek;
  };
  // Each step moves the test clock on by Elapsed and sets Position. A jump is where the position
  // moves other than the clock allows. 250 ms after 11150 ms, playback should be near 11400 but
  // stands at 40000, so a seek is announced. 900 ms played in 900 ms is no jump, and neither is a
  // stall (100 ms played in 2000) or a pause with no movement. Moving back to 5000 while paused is
  // a jump. A stop back at 0 is not announced.
  const TStep Steps[] = {
      {"playing on", 250, 10250, TRemoteStatus::Playing, false},
      {"a late look while playing on", 900, 11150, TRemoteStatus::Playing, false},
      {"dragged forward", 250, 40000, TRemoteStatus::Playing, true},
      {"the sound stalls", 2000, 40100, TRemoteStatus::Playing, false},
      {"paused, time passes", 5000, 40100, TRemoteStatus::Paused, false},
      {"dragged back while paused", 250, 5000, TRemoteStatus::Paused, true},
      {"stopped at the start", 250, 0, TRemoteStatus::Stopped, false},
  };
  for (const TStep& Step : Steps) {
    ForgetSignals();
    Now += Step.Elapsed;
    Player.Position = Step.Position;
    Player.State = Step.State;
    Player.OnChanged();
    const std::vector<QDBusMessage> Seeks = Signals("Seeked");
    EXPECT_EQ(Seeks.size(), Step.Seek ? 1u : 0u) << Step.What;
    // Seeked carries the new position in microseconds, Position * 1000.
    if (Step.Seek && !Seeks.empty()) EXPECT_EQ(Seeks[0].arguments().at(0).toLongLong(), Step.Position * 1000) << Step.What;
  }
}

TEST_F(BusTest, ASecondPlayerOnTheBusTakesANameOfItsOwn) {
  StartService();
  {
    TFakeControl Other;
    TMprisService Second(Other, "");
    ASSERT_TRUE(Second.Register(QDBusConnection::connectToBus(Address, "second-player")));
    // The first service already holds the plain name, so the second registers under a longer name
    // that ends in an instance suffix.
    EXPECT_TRUE(Second.ServiceName().startsWith("org.mpris.MediaPlayer2.tarq.instance"))
        << Second.ServiceName().toStdString();
  }
  // The connection is closed only after Second is destroyed at the end of the block.
  QDBusConnection::disconnectFromBus("second-player");
  TFakeControl Lonely;
  // A connection object for a name that was never opened is not connected, so Register fails.
  EXPECT_FALSE(TMprisService(Lonely, "").Register(QDBusConnection("no-such-connection"))) << "no bus";
}

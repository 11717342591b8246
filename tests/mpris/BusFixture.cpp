/*
 * Runs a private dbus-daemon for each test and opens two named connections to it: one for the
 * service, and one standing in for a desktop client. SetUp must run before StartService.
 * StartService builds the service over the fake player, with a clock that reads Now, and routes
 * its PropertiesChanged and Seeked signals into the recorder. Call, Property and SetProperty all
 * go through the client connection, so every request crosses the bus. TearDown drops the service
 * before it closes both connections and kills the daemon.
 */
#include "tests/mpris/BusFixture.h"

namespace {
// connectToBus hands back an existing connection when a name is already taken. So each test's pair
// gets names, numbered from this counter, that no earlier test used.
std::atomic<int> Connections{0};
}

void BusTest::SetUp() {
  TestApp();
  const QString Program = QStandardPaths::findExecutable("dbus-daemon");
  if (Program.isEmpty()) GTEST_SKIP() << "dbus-daemon is missing: no private bus to test on";
  // --print-address=1 writes the bus address to standard output, where it is read below as the
  // first line.
  Daemon.start(Program, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  ASSERT_TRUE(Daemon.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Daemon.canReadLine(); }, 10000)) << "the bus gave no address";
  Address = QString::fromUtf8(Daemon.readLine()).trimmed();
  const int Number = ++Connections;
  ServiceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, QString("service%1").arg(Number)));
  ClientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, QString("client%1").arg(Number)));
  ASSERT_TRUE(ServiceBus->isConnected() && ClientBus->isConnected());
}

void BusTest::TearDown() {
  // The service is dropped first, while the connection it registered on is still open.
  Service.reset();
  // The null checks cover a SetUp that skipped or failed before it opened the connections.
  if (ServiceBus) QDBusConnection::disconnectFromBus(ServiceBus->name());
  if (ClientBus) QDBusConnection::disconnectFromBus(ClientBus->name());
  if (Daemon.state() != QProcess::NotRunning) {
    Daemon.kill();
    Daemon.waitForFinished(5000);
  }
}

void BusTest::StartService() {
  Service = std::make_unique<TMprisService>(Player, std::string(), [this] { return Now; });
  ASSERT_TRUE(Service->Register(*ServiceBus));
  // An empty interface matches the signal in any interface, so both PropertiesChanged and Seeked
  // reach the recorder.
  for (const char* Name : {"PropertiesChanged", "Seeked"})
    ClientBus->connect(Service->ServiceName(), "/org/mpris/MediaPlayer2", "", Name, &Recorder, SLOT(Take(QDBusMessage)));
}

QDBusMessage BusTest::Call(const QString& Interface, const QString& Member, const QVariantList& Arguments) {
  QDBusMessage Message = QDBusMessage::createMethodCall(Service->ServiceName(), "/org/mpris/MediaPlayer2", Interface, Member);
  Message.setArguments(Arguments);
  // The service answers on this thread: the call waits in an event loop, not blocked.
  return ClientBus->call(Message, QDBus::BlockWithGui, 5000);
}

QVariant BusTest::Property(const QString& Interface, const QString& Name) {
  const QDBusMessage Reply = Call("org.freedesktop.DBus.Properties", "Get", {Interface, Name});
  EXPECT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Reply.errorMessage().toStdString();
  if (Reply.arguments().isEmpty()) return {};
  // Get answers with a variant, which is unwrapped here. An error reply has no arguments and gives
  // an invalid QVariant.
  return Reply.arguments().at(0).value<QDBusVariant>().variant();
}

QDBusMessage BusTest::SetProperty(const QString& Interface, const QString& Name, const QVariant& Value) {
  // Set expects its value wrapped in a variant, so Value is put in a QDBusVariant before it is
  // sent.
  return Call("org.freedesktop.DBus.Properties", "Set", {Interface, Name, QVariant::fromValue(QDBusVariant(Value))});
}

std::vector<QDBusMessage> BusTest::Signals(const QString& Member) {
  const auto Matching = [&] {
    std::vector<QDBusMessage> Found;
    for (const QDBusMessage& Message : Recorder.Received)
      if (Message.member() == Member) Found.push_back(Message);
    return Found;
  };
  // A timeout here is not a failure; the caller then gets an empty list.
  QTest::qWaitFor([&] { return !Matching().empty(); }, 1000);
  // A signal sent after the first would have come in the same wait; a little more for strays.
  QTest::qWait(50);
  return Matching();
}

QVariantMap MapOf(const QVariant& Value) {
  // A map sent over the bus can arrive still marshalled as a QDBusArgument and must be
  // demarshalled; a plain map converts directly.
  if (Value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(Value.value<QDBusArgument>());
  return Value.toMap();
}

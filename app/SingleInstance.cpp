#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <cstdlib>

namespace {

std::string DefaultFolder() {
  if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime != nullptr && *Runtime != '\0') return Runtime;
  const std::string Folder = "/tmp/tarq-player-" + std::to_string(::getuid());
  ::mkdir(Folder.c_str(), 0700);
  return Folder;
}

// One request: the command line's length as text, a newline, the bytes. The answer "OK\n".
QByteArray Request(const std::string& Text) {
  return QByteArray::number(static_cast<qsizetype>(Text.size())) + '\n' + QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

std::string CutAtCharacter(const std::string& Text, size_t Limit) {
  if (Text.size() <= Limit) return Text;
  size_t End = Limit;
  // Step back over continuation bytes to the start of the character that does not fit.
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) --End;
  return Text.substr(0, End);
}

TSingleInstance::TSingleInstance(std::string Folder) : FFolder(Folder.empty() ? DefaultFolder() : std::move(Folder)) {}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
  if (FLockFd >= 0) {
    ::unlink(SocketPath().c_str());
    ::close(FLockFd);
  }
}

bool TSingleInstance::Acquire() {
  FLockFd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (FLockFd < 0) return true;  // no lock to be had: run alone rather than not at all
  if (::flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(FLockFd);
    FLockFd = -1;
    return false;
  }
  // Holding the lock, any socket left behind is a crashed copy's.
  QLocalServer::removeServer(QString::fromStdString(SocketPath()));
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  FServer->listen(QString::fromStdString(SocketPath()));
  QObject::connect(FServer.get(), &QLocalServer::newConnection, [this] { Serve(); });
  return true;
}

void TSingleInstance::Serve() {
  while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
    QObject::connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    QObject::connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket] {
      QByteArray Buffer = Socket->property("buffer").toByteArray() + Socket->readAll();
      Socket->setProperty("buffer", Buffer);
      const qsizetype Line = Buffer.indexOf('\n');
      if (Line < 0) return;
      bool Ok = false;
      const qsizetype Size = Buffer.left(Line).toLongLong(&Ok);
      if (!Ok || Size < 0 || Size > 1 << 20) {
        Socket->abort();
        return;
      }
      if (Buffer.size() - Line - 1 < Size) return;
      const std::string Text = CutAtCharacter(Buffer.mid(Line + 1, Size).toStdString(), kHandOverLimit);
      Socket->setProperty("buffer", QByteArray());
      // Handled outside this slot: the handler may run a nested loop (a question), in which the
      // socket can go away.
      QPointer<QLocalSocket> Guard(Socket);
      QMetaObject::invokeMethod(FServer.get(), [this, Guard, Text] {
        if (OnHandOver) OnHandOver(Text);
        if (Guard) {
          Guard->write("OK\n");
          Guard->flush();
        }
      }, Qt::QueuedConnection);
    });
  }
}

bool TSingleInstance::HandOver(const std::string& Text, int TimeoutMs) {
  QElapsedTimer Clock;
  Clock.start();
  QLocalSocket Socket;
  // The first copy may hold the lock a moment before it listens.
  while (true) {
    Socket.connectToServer(QString::fromStdString(SocketPath()));
    if (Socket.waitForConnected(500)) break;
    if (Clock.elapsed() > TimeoutMs) return false;
    QThread::msleep(100);
  }
  Socket.write(Request(Text));
  if (!Socket.waitForBytesWritten(TimeoutMs)) return false;
  QByteArray Answer;
  while (!Answer.contains('\n') && Clock.elapsed() < TimeoutMs + 30000) {
    if (!Socket.waitForReadyRead(1000) && Socket.state() != QLocalSocket::ConnectedState) break;
    Answer += Socket.readAll();
  }
  return Answer.startsWith("OK");
}

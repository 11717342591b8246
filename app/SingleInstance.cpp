#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>
#include <cstdlib>
#include <optional>

#include "app/HandOverMessage.h"

namespace {

// A folder the hand-over may live in: a real folder (not a link to one) of this user that no
// one else can write to, so no one else can put a socket of their own where we look.
bool IsPrivateFolder(const std::string& Folder) {
  struct stat info{};
  return ::lstat(Folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string DefaultFolder() {
  if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime != nullptr && *Runtime != '\0' && IsPrivateFolder(Runtime))
    return Runtime;
  const std::string Folder = "/tmp/tarq-player-" + std::to_string(::geteuid());
  ::mkdir(Folder.c_str(), 0700);
  return Folder;
}

// The user id at the other end of a connected local socket; nothing when it cannot be told.
std::optional<uid_t> PeerUser(const QLocalSocket& Socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(static_cast<int>(Socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer.uid;
}

bool SameUser(const QLocalSocket& Socket) { return PeerUser(Socket) == ::geteuid(); }

}  // namespace

TSingleInstance::TSingleInstance(std::string Folder) : FFolder(Folder.empty() ? DefaultFolder() : std::move(Folder)) {}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
  if (FLockFd >= 0) {
    ::unlink(SocketPath().c_str());
    ::close(FLockFd);
  }
}

bool TSingleInstance::Acquire() {
  // In a folder another user could write to, a hand-over could reach them: run alone.
  if (!IsPrivateFolder(FFolder)) return true;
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
    if (!SameUser(*Socket)) {
      Socket->abort();
      continue;
    }
    QObject::connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket] {
      const QByteArray Buffer = Socket->property("buffer").toByteArray() + Socket->readAll();
      Socket->setProperty("buffer", Buffer);
      const THandOverRead Read = DecodeHandOver(std::string_view(Buffer.constData(), static_cast<size_t>(Buffer.size())));
      if (Read.State == THandOverParse::Incomplete) return;
      if (Read.State == THandOverParse::Malformed) {
        Socket->abort();
        return;
      }
      Socket->setProperty("buffer", QByteArray());
      // The later copy is answered as soon as its list has arrived, so that it ends at once even
      // when the list then waits for a question this copy is showing.
      Socket->write("OK\n");
      Socket->flush();
      // Handled outside this slot: the handler may run a nested loop (a question), in which the
      // socket can go away.
      QMetaObject::invokeMethod(FServer.get(), [this, Paths = Read.Paths] {
        if (OnHandOver) OnHandOver(Paths);
      }, Qt::QueuedConnection);
    });
  }
}

bool TSingleInstance::HandOver(const std::vector<std::string>& Paths, int TimeoutMs) {
  if (!IsPrivateFolder(FFolder)) return false;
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
  // Only to a first copy of this user: a socket someone else listens on gets nothing.
  if (!SameUser(Socket)) return false;
  const std::string Message = EncodeHandOver(Paths);
  Socket.write(Message.data(), static_cast<qint64>(Message.size()));
  if (!Socket.waitForBytesWritten(TimeoutMs)) return false;
  QByteArray Answer;
  while (!Answer.contains('\n') && Clock.elapsed() < 2 * TimeoutMs) {
    if (!Socket.waitForReadyRead(1000) && Socket.state() != QLocalSocket::ConnectedState) break;
    Answer += Socket.readAll();
  }
  return Answer.startsWith("OK");
}

#pragma once
// One running player per user. The first copy holds a lock in the user's runtime folder (or a
// folder of the user's own in /tmp; a folder others may write to is not used at all) and
// listens on a local socket there, open to the user alone; a later copy finds the lock taken,
// hands its arguments over through the socket (which also raises the first copy's window) and
// ends. The lock is an
// advisory lock on an open file, so a crashed copy leaves nothing that blocks the next start.
#include <QLocalServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSingleInstance {
 public:
  // Folder empty: the user's runtime folder (or a private folder in /tmp when there is none).
  explicit TSingleInstance(std::string Folder = "");
  ~TSingleInstance();
  // True when this is the first copy; it then listens for later copies.
  bool Acquire();
  // Later copy: raises the first copy and hands over its arguments (none: only raise); waits
  // until the first copy has received them, not until it has handled them. False when no first
  // copy of this user answered.
  bool HandOver(const std::vector<std::string>& Paths, int TimeoutMs = 5000);
  // First copy: called on the main thread for each later copy with its arguments, each one
  // name, in order (none: only raise). Connections of other users and messages that are not a
  // list of paths are dropped unanswered.
  std::function<void(const std::vector<std::string>& Paths)> OnHandOver;
  std::string LockPath() const { return FFolder + "/tarq-player.lock"; }
  std::string SocketPath() const { return FFolder + "/tarq-player.sock"; }

 private:
  void Serve();
  std::string FFolder;
  int FLockFd = -1;
  std::unique_ptr<QLocalServer> FServer;
};

#include "engine/DSPThread.h"

#include <algorithm>
#include <mutex>

#include "platform/msgloop/MessageQueue.h"

namespace {

// Changed on the main thread, read by workers that synchronise: guarded for that reason.
// Never destroyed, so that a self-freeing worker still ending at program exit finds them.
std::mutex& gThreadListLock = *new std::mutex;
std::vector<TMMDSPThread*>& gThreadList = *new std::vector<TMMDSPThread*>;

bool IsRegistered(TThread* Thread) {
  std::lock_guard<std::mutex> guard(gThreadListLock);
  return std::find(gThreadList.begin(), gThreadList.end(), Thread) != gThreadList.end();
}

}  // namespace

TMMDSPThread::TMMDSPThread(TMMDSPComponent* Owner) : FOwner(Owner) {
  std::lock_guard<std::mutex> guard(gThreadListLock);
  gThreadList.push_back(this);
}

TMMDSPThread::~TMMDSPThread() {
  std::lock_guard<std::mutex> guard(gThreadListLock);
  gThreadList.erase(std::remove(gThreadList.begin(), gThreadList.end(), this), gThreadList.end());
}

std::vector<TMMDSPThread*> ThreadList() {
  std::lock_guard<std::mutex> guard(gThreadListLock);
  return gThreadList;
}

void GlobalSynchronize(const std::function<void()>& Method) {
  TThread* current = TThread::Current();
  if (IsMainThread() || current == nullptr || !IsRegistered(current)) {
    Method();
    return;
  }
  current->Synchronize(Method);
}

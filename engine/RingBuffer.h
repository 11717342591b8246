#pragma once
// A chain stage holding a ring of fixed-size buffers between a bursty producer and its
// consumer. In read mode a worker thread fills the ring from Input in large reads while pulls
// are served from the ring; in write mode pushes are stored and the worker drains them to
// Output; in duplex mode both sides meet in the ring with no worker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/DSPThread.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"

enum TMMQueueMode { qmNone, qmRead, qmWrite, qmDuplex };

// Library settings: bytes per fill read and per drain write, the worker's priority step
// above normal, and the milliseconds slept in every polling and pacing wait.
inline int32_t READ_SIZE = 65536;
inline int32_t WRITE_SIZE = 65536;
inline int32_t CACHE_PRIORITY = 1;
inline int32_t SLEEPTIME = 1;

// Flags carried with the data of one slot.
constexpr uint32_t RB_END_OF_DATA = 0x1;    // the producer has no more after this buffer
constexpr uint32_t RB_LOOP_RESTARTED = 0x2;  // the source jumped back to its loop start here

struct TMMRingBufferRec {
  char* Data;  // right behind the record, in the same block
  int32_t Bytes;
  uint32_t User;
  uint32_t Flags;
};
using PMMRingBufferRec = TMMRingBufferRec*;

// Where errors of the worker thread are shown (the application's error display once it
// exists; standard error until then). Setting an empty hook restores the default.
void SetRingBufferErrorHook(std::function<void(const std::string&)> Hook);

class TMMRingBuffer;

class TMMQueueThread : public TMMDSPThread {
 public:
  struct TEvents;
  TMMQueueThread(TMMRingBuffer* Ring, std::shared_ptr<TEvents> Events);
  ~TMMQueueThread() override;

 protected:
  void Execute() override;

 private:
  TMMRingBuffer* FRing;
  std::shared_ptr<TEvents> FEvents;
};

struct TMMQueueThread::TEvents {
  TEvent Ready{false, false};      // the worker started or ended
  TEvent Work{true, false};        // a fill or drain is requested or running
  TEvent Done{false, false};       // the pass has ended
  TEvent Terminate{false, false};  // the worker is to end
};

class TMMRingBuffer : public TMMDSPComponent {
 public:
  explicit TMMRingBuffer(TComponent* AOwner = nullptr);
  ~TMMRingBuffer() override;

  // Properties.
  int32_t NumBuffers() const { return FNumBuffers; }
  void SetNumBuffers(int32_t Value);
  TMMQueueMode QueueMode() const { return FQueueMode; }
  void SetQueueMode(TMMQueueMode Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool WaitIfFull() const { return FWaitIfFull; }
  void SetWaitIfFull(bool Value) { FWaitIfFull = Value; }
  bool LoopIfEmpty() const { return FLoopIfEmpty; }
  void SetLoopIfEmpty(bool Value) { FLoopIfEmpty = Value; }
  int32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(int32_t Value) { FTimeOut = Value; }

  TNotifyEvent OnOverlow;
  TNotifyEvent OnEmpty;
  TNotifyEvent OnFillQueue;
  TNotifyEvent OnFillQueueEnd;
  TNotifyEvent OnFlushQueue;
  TNotifyEvent OnFlushQueueEnd;

  // Read-only state.
  bool Empty() const { return FQueueCount == 0; }
  bool Full() const { return FQueueCount >= FNumBuffers; }
  int32_t QueueCount() const { return FQueueCount; }
  int32_t BytesQueued() const { return FBytesQueued; }
  int32_t BytesFree() const { return GetBufferSize() * (FNumBuffers - FQueueCount); }
  bool Primed() const { return FPrimed; }

  // The chain protocol.
  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void Reseting() override;
  void BufferReady(PWaveHdr lpWaveHdr) override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;
  void SetBufferSize(int32_t Size) override;

  void Open();
  void Close();
  void Clear();
  void Flush();

  void PutBuffer(const void* Data, int32_t Size, uint32_t Flags, uint32_t User);
  void GetBuffer(void* Data, int32_t& Size, uint32_t& Flags, uint32_t& User);
  int32_t PutBlock(const void* Data, int32_t Size, uint32_t Flags);
  int32_t GetBlock(void* Data, int32_t Size);

  // Runs Method on the main thread for the worker (and waits for it), also while the main
  // thread itself waits for the worker: for the first fill, or for a pass to end.
  void SynchronizeVCL(const std::function<void()>& Method);

 private:
  friend class TMMQueueThread;

  // Enters the lock only while open; remembers whether it did.
  class TRingLock {
   public:
    explicit TRingLock(TMMRingBuffer& Ring);
    ~TRingLock() { Release(); }
    void Release();

   private:
    TMMRingBuffer& FRing;
    bool FHeld;
  };

  bool Put(const void* Data, int32_t Size, uint32_t Flags, uint32_t User);
  bool PassRunning();
  void WakeWorker();
  void WaitForPass(bool Force);
  bool WaitForDone(uint32_t TimeoutMs);
  void RunPendingSync();
  void DeliverSilence(void* Data, int32_t Size);
  void FillPass();
  void DrainPass();
  void EndPass();
  void ClearLoopState();
  void StartThread();
  void EndThread();
  void WorkerFailed(const std::string& Text);
  void AllocateRing();
  void FreeRing();
  void CheckClosed() const;

  std::vector<PMMRingBufferRec> FBuffers;
  PMMWaveHdr FTransfer = nullptr;
  std::atomic<int32_t> FQueueCount{0};
  std::atomic<int32_t> FBytesQueued{0};
  int32_t FWriteIndex = 0;
  int32_t FReadIndex = 0;
  int32_t FLastIndex = 0;
  std::atomic<bool> FIsOpen{false};
  std::atomic<bool> FPrimed{false};
  std::atomic<bool> FStopping{false};
  TMMQueueMode FQueueMode = qmNone;
  // Taken from the consumer's headers and handed to the producer's pulls.
  std::atomic<int32_t> FLooping{0};
  std::atomic<int32_t> FLoopCount{0};
  std::atomic<int32_t> FLoopsLeft{0};
  std::atomic<int32_t> FLoopRestarted{0};
  int32_t FReadChunk = 0;
  int32_t FWriteChunk = 0;
  bool FEnabled = true;
  bool FWaitIfFull = false;
  bool FLoopIfEmpty = false;
  std::atomic<bool> FMainThreadWaiting{false};
  int32_t FTimeOut = 10000;
  std::atomic<bool> FThreadFailed{false};
  std::unique_ptr<TMMQueueThread> FThread;
  TCriticalSection FLock;
  std::atomic<bool> FLockReady{false};
  std::shared_ptr<TMMQueueThread::TEvents> FEvents;
  struct TSyncJob;
  std::mutex FPendingLock;
  std::shared_ptr<TSyncJob> FPendingSync;
  std::string FFailure;
  int32_t FNumBuffers = 20;
  THiddenWindow FWindow;
};

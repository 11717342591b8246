/*
 * Buffers audio in a fixed ring of equal-sized slots, guarded by FLock once FLockReady is set. In
 * read mode a worker thread fills the ring from upstream while GetBuffer serves downstream; in
 * write mode Put stores arriving buffers and the worker drains them downstream; duplex mode stores
 * and serves in the callers' threads with no worker. Passes run on three events: Work requests a
 * pass and stays set while it runs, Done marks its end, Terminate ends the worker. Worker
 * failures, and worker calls that need the main thread, reach the main thread through a hidden
 * window and a shared pending job.
 */
#include "engine/RingBuffer.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <exception>

#include "engine/Errors.h"
#include "engine/GlobalMem.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"

namespace {

// Bounds both the wait for a new worker to report and the wait for it to leave.
constexpr uint32_t kThreadStartTimeout = 5000;
constexpr uint32_t WM_WORKER_FAILED = 0x0400 + 0x52;

std::mutex gHookLock;
std::function<void(const std::string&)> gErrorHook;

// The hook is copied under the lock and called outside it, so a hook that installs another hook
// cannot deadlock; with no hook the text goes to stderr.
void ShowWorkerError(const std::string& Text) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> guard(gHookLock);
    hook = gErrorHook;
  }
  if (hook) {
    hook(Text);
  } else {
    std::fprintf(stderr, "%s\n", Text.c_str());
  }
}

std::string ThreadError() { return DeviceCallError("RingBuffer", LoadResStr(txtCreateThread)); }

// Steps past either end of the priority range are clamped to tpIdle or tpTimeCritical.
TThreadPriority PriorityAboveNormal(int32_t Steps) {
  return static_cast<TThreadPriority>(Limit(static_cast<int32_t>(tpNormal) + Steps, static_cast<int32_t>(tpIdle),
                                            static_cast<int32_t>(tpTimeCritical)));
}

}  // namespace

// Process-wide; an empty function sends later worker errors back to stderr.
void SetRingBufferErrorHook(std::function<void(const std::string&)> Hook) {
  std::lock_guard<std::mutex> guard(gHookLock);
  gErrorHook = std::move(Hook);
}

// The worker.

TMMQueueThread::TMMQueueThread(TMMRingBuffer* Ring, std::shared_ptr<TEvents> Events)
    : TMMDSPThread(Ring), FRing(Ring), FEvents(std::move(Events)) {}

// A worker released to free itself is not waited for here.
TMMQueueThread::~TMMQueueThread() {
  if (!FreeOnTerminate()) WaitFor();
}

void TMMQueueThread::Execute() {
  SetPriority(PriorityAboveNormal(CACHE_PRIORITY));
  // Ready is set on entry so StartThread knows the thread runs, and again on exit so EndThread can
  // wait for the end.
  FEvents->Ready.SetEvent();
  try {
    for (;;) {
      if (FEvents->Terminate.WaitFor(0) == wrSignaled) break;
      // Wakes at least every 10 sleep periods to look at Terminate even when no pass is requested.
      if (FEvents->Work.WaitFor(static_cast<uint32_t>(Max(SLEEPTIME, 1)) * 10) != wrSignaled) continue;
      // EndThread sets Work together with Terminate, so a wake may be a request to quit rather
      // than a pass.
      if (FEvents->Terminate.WaitFor(0) == wrSignaled) break;
      if (FRing->FQueueMode == qmRead) {
        FRing->FillPass();
      } else {
        FRing->DrainPass();
      }
    }
  } catch (const std::exception& e) {
    // Any exception ends the loop; WorkerFailed releases waiters and leaves closing to the main
    // thread.
    FRing->WorkerFailed(e.what());
  } catch (...) {
    FRing->WorkerFailed(LoadResStr(txtUnknown));
  }
  FEvents->Ready.SetEvent();
}

// Locking.

TMMRingBuffer::TRingLock::TRingLock(TMMRingBuffer& Ring) : FRing(Ring), FHeld(Ring.FLockReady) {
  // FHeld is taken from FLockReady once, so Release leaves only a lock this object entered.
  if (FHeld) FRing.FLock.Enter();
}

void TMMRingBuffer::TRingLock::Release() {
  if (FHeld) FRing.FLock.Leave();
  // Cleared so an early Release is not repeated later.
  FHeld = false;
}

// Construction and properties.

TMMRingBuffer::TMMRingBuffer(TComponent* AOwner)
    : TMMDSPComponent(AOwner), FWindow([this](TMessage& Message) {
        // Runs on the main thread: the ring is closed first, and since FThreadFailed is set,
        // EndThread joins the worker without waiting for a pass; then the stored text is shown.
        if (Message.Msg != WM_WORKER_FAILED) return;
        Close();
        std::string text;
        {
          std::lock_guard<std::mutex> guard(FPendingLock);
          text = FFailure;
        }
        ShowWorkerError(text);
      }) {
  // Bytes per slot until changed while closed.
  FBufferSize = 2048;
}

TMMRingBuffer::~TMMRingBuffer() {
  Destroying();
  Close();
  // Drops a worker-failure message still queued for the ring's window, so none is handled after
  // destruction.
  RemovePendingMessages(FWindow.Handle(), WM_WORKER_FAILED, WM_WORKER_FAILED);
}

void TMMRingBuffer::CheckClosed() const {
  // Anything that shapes the ring may change only while it is closed.
  if (FIsOpen) throw EMMBufferError(LoadResStr(txtPropertyWhileOpen));
}

void TMMRingBuffer::SetNumBuffers(int32_t Value) {
  CheckClosed();
  // Values of 1 or less are ignored, so the ring always keeps at least 2 slots.
  if (Value > 1) FNumBuffers = Value;
}

void TMMRingBuffer::SetQueueMode(TMMQueueMode Value) {
  CheckClosed();
  FQueueMode = Value;
}

void TMMRingBuffer::SetBufferSize(int32_t Size) {
  CheckClosed();
  // SetBufferSize(10) gives 32; an unchanged size never reaches the base.
  Size = Max(Size, 32);
  if (Size == FBufferSize) return;
  TMMDSPComponent::SetBufferSize(Size);
}

// Chain protocol.

void TMMRingBuffer::Opened() {
  // The base opens before the ring and closes after it.
  TMMDSPComponent::Opened();
  Open();
}

void TMMRingBuffer::Closed() {
  Close();
  TMMDSPComponent::Closed();
}

void TMMRingBuffer::Started() {
  // Clearing FStopping lets fill passes and waiting Put calls run again.
  FStopping = false;
  TMMDSPComponent::Started();
}

void TMMRingBuffer::Stopped() {
  FPrimed = false;
  // Set before Flush so a running fill pass or a waiting Put gives up; with FPrimed cleared the
  // next read waits for a fresh fill.
  FStopping = true;
  ClearLoopState();
  Flush();
  TMMDSPComponent::Stopped();
}

void TMMRingBuffer::Reseting() {
  FPrimed = false;
  FStopping = true;
  ClearLoopState();
  Flush();
  Clear();
  // A reset empties the ring but does not leave it stopped.
  FStopping = false;
  TMMDSPComponent::Reseting();
}

void TMMRingBuffer::BufferReady(PWaveHdr lpWaveHdr) {
  // Write and duplex rings keep the recorded data, with its dwUser, instead of passing it on; read
  // rings pass it through.
  if (FQueueMode == qmWrite || FQueueMode == qmDuplex) {
    PutBuffer(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBytesRecorded), 0,
              static_cast<uint32_t>(lpWaveHdr->dwUser));
    return;
  }
  TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMRingBuffer::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (FQueueMode != qmRead && FQueueMode != qmDuplex) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    return;
  }
  // A closed ring leaves both the header and MoreBuffers as they were.
  if (!FIsOpen) return;
  // A disabled read ring with nothing queued is transparent: downstream loads straight from
  // upstream.
  if (!FEnabled && FBytesQueued == 0 && FQueueMode == qmRead) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    return;
  }
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  // Loop settings are taken from the header only when looping switches; while it stays the same,
  // the values kept by the fill passes go on. Turning looping on copies the count and the loops
  // left and clears the restart.
  if ((header->dwLooping != 0) != (FLooping != 0)) {
    FLooping = header->dwLooping;
    if (FLooping != 0) {
      FLoopCount = header->dwLoopCount;
      FLoopsLeft = header->dwLoopsLeft;
      FLoopRestarted = 0;
    }
  }
  int32_t size = static_cast<int32_t>(header->dwBufferLength);
  uint32_t flags = 0;
  uint32_t user = 0;
  // GetBuffer may shorten size to what was available, down to 0.
  GetBuffer(header->lpData, size, flags, user);
  header->dwBytesRecorded = static_cast<uint32_t>(size);
  header->dwUser = user;
  header->dwLoopRestarted = (flags & RB_LOOP_RESTARTED) != 0 ? -1 : 0;
  // Duplex always reports more; read mode stops once it serves a slot marked as the end of the
  // data.
  MoreBuffers = FQueueMode == qmDuplex || (flags & RB_END_OF_DATA) == 0;
}

// Opening and closing.

void TMMRingBuffer::Open() {
  if (FIsOpen) return;
  FLockReady = true;
  // A failed start throws before FIsOpen is set, so the ring stays closed.
  if (FQueueMode == qmRead || FQueueMode == qmWrite) StartThread();
  const int32_t size = GetBufferSize();
  // Chunks are whole slots, at least one: with 2048-byte slots a limit of 5000 gives 4096 and a
  // limit of 1000 gives 2048.
  FReadChunk = Max((READ_SIZE / size) * size, size);
  FWriteChunk = Max((WRITE_SIZE / size) * size, size);
  AllocateRing();
  Clear();
  ClearLoopState();
  FIsOpen = true;
  FStopping = false;
}

void TMMRingBuffer::Close() {
  if (!FIsOpen) return;
  // Stop and flush first (a write ring drains what it holds); with FIsOpen false new Put and
  // GetBuffer calls return at once before the worker ends and the memory goes.
  FStopping = true;
  Flush();
  FIsOpen = false;
  EndThread();
  FEvents.reset();
  FLockReady = false;
  FreeRing();
  Clear();
}

void TMMRingBuffer::StartThread() {
  FThreadFailed = false;
  // Each run gets fresh events shared with its worker, so a released worker keeps its own.
  FEvents = std::make_shared<TMMQueueThread::TEvents>();
  try {
    FThread = std::make_unique<TMMQueueThread>(this, FEvents);
    FThread->Resume();
  } catch (const std::exception&) {
    FThread.reset();
    FLockReady = false;
    throw EMMBufferError(ThreadError());
  }
  if (FEvents->Ready.WaitFor(kThreadStartTimeout) != wrSignaled) {
    FEvents->Terminate.SetEvent();
    // The ring no longer refers to a worker that did not report in time; Terminate tells it to
    // leave if it ever runs.
    FThread.release()->SetFreeOnTerminate(true);  // it may never come back; it frees itself
    FLockReady = false;
    throw EMMBufferError(ThreadError());
  }
}

// The worker is owned and joined rather than left to free itself, so nothing of it outlives
// the ring (or the program's end).
void TMMRingBuffer::EndThread() {
  if (!FThread) return;
  bool ended = true;
  // A failed worker has already left its loop and will end no pass, so it is joined without
  // waiting.
  if (!FThreadFailed) {
    // Lets a running pass finish before Terminate is set.
    WaitForPass(false);
    FEvents->Terminate.SetEvent();
    FEvents->Work.SetEvent();  // wakes the worker at once instead of at its next poll
    ended = FEvents->Ready.WaitFor(kThreadStartTimeout) == wrSignaled;
  }
  if (ended) {
    FThread.reset();  // joins
  } else {
    // A worker that did not leave in time frees itself instead of blocking the close.
    FThread.release()->SetFreeOnTerminate(true);
  }
}

void TMMRingBuffer::AllocateRing() {
  FreeRing();
  const int32_t size = GetBufferSize();
  for (int32_t i = 0; i < FNumBuffers; ++i) {
    // One allocation per slot: the record followed by its data bytes, Data pointing just past the
    // record.
    auto* record = static_cast<PMMRingBufferRec>(GlobalAllocMem(static_cast<int32_t>(sizeof(TMMRingBufferRec)) + size));
    record->Data = reinterpret_cast<char*>(record) + sizeof(TMMRingBufferRec);
    FBuffers.push_back(record);
  }
  // Sized for the largest chunk a fill or drain pass moves and for a whole slot.
  FTransfer = AllocWaveHeader(Max(Max(READ_SIZE, WRITE_SIZE), size));
  // A duplex ring hands out this area before it is primed: silence, also for 8-bit data.
  DeliverSilence(FTransfer->lpData, static_cast<int32_t>(FTransfer->dwBufferLength));
}

void TMMRingBuffer::FreeRing() {
  for (PMMRingBufferRec& record : FBuffers) GlobalFreeMem(record);
  FBuffers.clear();
  FreeWaveHeader(FTransfer);
}

void TMMRingBuffer::Clear() {
  TRingLock lock(*this);
  // Only the counters and indices are reset; slot contents stay but are no longer reachable as
  // queued data.
  FQueueCount = 0;
  FBytesQueued = 0;
  FWriteIndex = 0;
  FReadIndex = 0;
  FLastIndex = 0;
  FPrimed = false;
}

void TMMRingBuffer::ClearLoopState() {
  FLooping = 0;
  FLoopCount = 0;
  FLoopsLeft = 0;
  FLoopRestarted = 0;
}

void TMMRingBuffer::Flush() {
  if (FIsOpen && (FQueueMode == qmRead || FQueueMode == qmWrite)) {
    // Lets a running pass end first.
    WaitForPass(false);
    if (FQueueMode == qmWrite) {
      // A write ring drains the rest on the calling thread; DrainPass ends by setting Done, so the
      // forced wait returns and resets it.
      DrainPass();
      WaitForPass(true);
    }
  }
  // What a read ring had prefetched is dropped.
  Clear();
}

// Passes and the events around them.

bool TMMRingBuffer::PassRunning() { return FEvents && FEvents->Work.WaitFor(0) == wrSignaled; }

void TMMRingBuffer::WakeWorker() {
  // Done is reset before Work is set so a waiter cannot mistake the last pass's Done for this one.
  FEvents->Done.ResetEvent();
  FEvents->Work.SetEvent();
}

void TMMRingBuffer::WaitForPass(bool Force) {
  if (!FEvents) return;
  // Force waits even with no pass running, for a Done already set or soon to be; INFINITE still
  // ends if the worker fails.
  if (PassRunning() || Force) WaitForDone(INFINITE);
  FEvents->Done.ResetEvent();
}

void TMMRingBuffer::EndPass() {
  if (!FEvents) return;
  // Work is reset before Done is set, so by the time a waiter sees Done, PassRunning already
  // reports false.
  FEvents->Work.ResetEvent();
  FEvents->Done.SetEvent();
}

void TMMRingBuffer::FillPass() {
  struct TEnd {
    TMMRingBuffer* Ring;
    ~TEnd() { Ring->EndPass(); }
  } end{this};
  if (!FIsOpen || BytesFree() <= 0) return;
  // Called once per pass, before the first load.
  if (OnFillQueue) OnFillQueue(this);
  while (BytesFree() >= 1 && !FStopping) {
    // Each request asks for the free space, at most FReadChunk.
    FTransfer->dwBufferLength = static_cast<uint32_t>(Min(BytesFree(), FReadChunk));
    FTransfer->dwBytesRecorded = 0;
    FTransfer->dwLooping = FLooping;
    FTransfer->dwLoopCount = FLoopCount;
    FTransfer->dwLoopsLeft = FLoopsLeft;
    FTransfer->dwLoopRestarted = FLoopRestarted;
    bool more = false;
    // Loads from upstream through the base, not through the ring's own BufferLoad.
    TMMDSPComponent::BufferLoad(FTransfer, more);
    SleepMs(SLEEPTIME);
    if (FTransfer->dwBytesRecorded == 0) {
      // Mark the end on the last buffer still queued, so the consumer reaches it; with
      // nothing queued, on the one read last.
      TRingLock lock(*this);
      // With 4 slots, FWriteIndex 0 and 2 queued, the mark goes on slot (0+4-1)%4 = 3, the last
      // one written.
      const int32_t slot = FQueueCount > 0 ? (FWriteIndex + FNumBuffers - 1) % FNumBuffers : FLastIndex;
      FBuffers[slot]->Flags |= RB_END_OF_DATA;
      break;
    }
    FLooping = FTransfer->dwLooping;
    FLoopCount = FTransfer->dwLoopCount;
    FLoopsLeft = FTransfer->dwLoopsLeft;
    FLoopRestarted = FTransfer->dwLoopRestarted;
    // PutBlock attaches these flags to the final slot it stores.
    const uint32_t flags = (FLoopRestarted != 0 ? RB_LOOP_RESTARTED : 0) | (more ? 0 : RB_END_OF_DATA);
    PutBlock(FTransfer->lpData, static_cast<int32_t>(FTransfer->dwBytesRecorded), flags);
    // The restart belongs to the block just stored only.
    FLoopRestarted = 0;
    if (!more || FStopping) break;
    SleepMs(SLEEPTIME);
  }
  if (OnFillQueueEnd) OnFillQueueEnd(this);
}

void TMMRingBuffer::DrainPass() {
  struct TEnd {
    TMMRingBuffer* Ring;
    ~TEnd() { Ring->EndPass(); }
  } end{this};
  if (!FIsOpen || FBytesQueued <= 0) return;
  if (OnFlushQueue) OnFlushQueue(this);
  // Forwards what is queued in chunks of up to FWriteChunk through the base's BufferReady.
  while (FBytesQueued > 0) {
    const int32_t n = GetBlock(FTransfer->lpData, Min(static_cast<int32_t>(FBytesQueued), FWriteChunk));
    if (n <= 0) break;
    FTransfer->dwBytesRecorded = static_cast<uint32_t>(n);
    FTransfer->dwBufferLength = static_cast<uint32_t>(FWriteChunk);
    TMMDSPComponent::BufferReady(FTransfer);
    SleepMs(SLEEPTIME);
  }
  if (OnFlushQueueEnd) OnFlushQueueEnd(this);
}

// The worker cannot close the ring under a reader's feet; the main thread does it.
void TMMRingBuffer::WorkerFailed(const std::string& Text) {
  // FThreadFailed makes waiting Put calls, WaitForDone and EndThread stop waiting; ending the pass
  // here releases a waiter at once.
  FThreadFailed = true;
  if (FEvents) {
    FEvents->Work.ResetEvent();
    FEvents->Done.SetEvent();
  }
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    // Stored before the post so the window procedure finds the text.
    FFailure = Text;
  }
  PostMessage(FWindow.Handle(), WM_WORKER_FAILED);
}

// Storing and serving data.

bool TMMRingBuffer::Put(const void* Data, int32_t Size, uint32_t Flags, uint32_t User) {
  // A closed or disabled ring stores nothing and raises no event.
  if (!FIsOpen || !FEnabled) return false;
  // Only a write-mode producer may wait: there the worker drains the ring. Elsewhere a wait
  // could never end, so a full ring refuses as it does without WaitIfFull.
  const bool mayWait = FWaitIfFull && FQueueMode == qmWrite;
  if (Full() && !mayWait) {
    if (OnOverlow) OnOverlow(this);
    return false;
  }
  // Checked after the full check, so these raise no overflow unless the ring is full.
  if (Data == nullptr || Size == 0) return false;
  {
    TRingLock lock(*this);
    // Larger data is cut to one slot and still counts as stored: 3000 bytes into 2048-byte slots
    // stores 2048.
    Size = Min(Size, GetBufferSize());
    // With 10 slots the worker is woken when this block makes the fifth queued, that is at
    // FQueueCount 4.
    if (FQueueMode == qmWrite && FQueueCount + 1 >= FNumBuffers / 2 && !PassRunning()) WakeWorker();
  }
  if (mayWait)
    while (Full() && FIsOpen && !FStopping && !FThreadFailed) SleepMs(SLEEPTIME);
  TRingLock lock(*this);
  if (Full()) {  // given up waiting: queued data is never overwritten
    lock.Release();
    if (OnOverlow) OnOverlow(this);
    return false;
  }
  PMMRingBufferRec slot = FBuffers[FWriteIndex];
  std::memcpy(slot->Data, Data, static_cast<size_t>(Size));
  slot->Bytes = Size;
  slot->User = User;
  slot->Flags = Flags;
  // With 4 slots, index 3 wraps to 0.
  FWriteIndex = (FWriteIndex + 1) % FNumBuffers;
  FQueueCount += 1;
  FBytesQueued += Size;
  return true;
}

void TMMRingBuffer::PutBuffer(const void* Data, int32_t Size, uint32_t Flags, uint32_t User) {
  // Put's result is not passed on.
  Put(Data, Size, Flags, User);
}

// Stores slot-sized pieces until the data ends, the ring fills or Put refuses: 5000 bytes in
// 2048-byte slots go as 2048, 2048 and 904, the flags only on the 904; the result is the bytes
// stored.
int32_t TMMRingBuffer::PutBlock(const void* Data, int32_t Size, uint32_t Flags) {
  const auto* bytes = static_cast<const char*>(Data);
  int32_t stored = 0;
  while (stored < Size && !Full()) {
    const int32_t piece = Min(Size - stored, GetBufferSize());
    const bool last = stored + piece >= Size;
    if (!Put(bytes + stored, piece, last ? Flags : 0, 0)) break;
    stored += piece;
  }
  return stored;
}

// Gathers across slots until Size bytes or an empty ring; each piece's flags and user value are
// dropped.
int32_t TMMRingBuffer::GetBlock(void* Data, int32_t Size) {
  auto* bytes = static_cast<char*>(Data);
  int32_t total = 0;
  while (total < Size && !Empty()) {
    int32_t n = Size - total;
    uint32_t flags = 0, user = 0;
    GetBuffer(bytes + total, n, flags, user);
    if (n < 1) break;
    total += n;
  }
  return total;
}

// A main-thread call of the worker, offered two ways at once: through the main thread's
// queue and as the pending call a waiting main thread serves. Whichever comes first runs it.
struct TMMRingBuffer::TSyncJob {
  std::function<void()> Method;
  std::exception_ptr Error;  // handed back to the worker
  std::atomic<bool> Claimed{false};
  std::atomic<bool> Done{false};
  void RunOnce() {
    // The exchange lets only the first of the two paths run Method; the other returns at once.
    if (Claimed.exchange(true)) return;
    try {
      Method();
    } catch (...) {
      // Caught on the main thread and rethrown by SynchronizeVCL on the worker.
      Error = std::current_exception();
    }
    // Set after Error, so the worker reads Error only once it sees Done.
    Done = true;
  }
};

void TMMRingBuffer::RunPendingSync() {
  std::shared_ptr<TSyncJob> job;
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    // The shared pointer keeps the job alive while it runs, even if the worker clears FPendingSync
    // meanwhile.
    job = FPendingSync;
  }
  if (job) job->RunOnce();
}

// Polls for the end of a pass; false on a timeout, or when the worker has failed (it ends no
// pass; its error is on its way to the main thread). The main thread serves the worker's
// pending main-thread call meanwhile, so neither waits for the other.
bool TMMRingBuffer::WaitForDone(uint32_t TimeoutMs) {
  const bool onMain = IsMainThread();
  const uint32_t started = GetTickCount();
  if (onMain) FMainThreadWaiting = true;  // kept for callers that look; the pending call is served regardless
  bool done = false;
  while (!(done = FEvents->Done.WaitFor(0) == wrSignaled)) {
    if (onMain) RunPendingSync();
    // A timeout of 0 gives a single look; the unsigned difference of tick counts stays right
    // across a wrap.
    if ((TimeoutMs != INFINITE && GetTickCount() - started >= TimeoutMs) || FThreadFailed) break;
    SleepMs(SLEEPTIME);
  }
  if (onMain) FMainThreadWaiting = false;
  return done;
}

void TMMRingBuffer::DeliverSilence(void* Data, int32_t Size) {
  // 8-bit PCM silence is the midpoint 128; other widths, or no format, get zeros.
  const bool eightBit = FPWaveFormat != nullptr && FPWaveFormat->wBitsPerSample == 8;
  std::memset(Data, eightBit ? 128 : 0, static_cast<size_t>(Size));
}

void TMMRingBuffer::GetBuffer(void* Data, int32_t& Size, uint32_t& Flags, uint32_t& User) {
  // A closed ring, a null target or a size of 0 or less serves 0 bytes.
  if (!FIsOpen || Data == nullptr || Size <= 0) {
    Size = 0;
    return;
  }
  TRingLock lock(*this);
  // With 10 slots a read ring wakes the worker once fewer than 5 are queued and no pass runs.
  if (FQueueMode == qmRead && FEnabled && FQueueCount < FNumBuffers / 2 && !PassRunning()) {
    WakeWorker();
    lock.Release();
    if (!FPrimed) {
      // Only the first read after a start or reset waits, up to FTimeOut ms (a negative value
      // counts as 0); a timeout or a still empty ring serves 0 bytes.
      if (!WaitForDone(static_cast<uint32_t>(Max(FTimeOut, 0))) || Empty()) {
        Size = 0;
        return;
      }
      FPrimed = true;
    }
  }
  lock.Release();
  // Until primed, a duplex ring serves its transfer area, silence from AllocateRing; with 10 slots
  // it is primed once 6 are queued.
  if (FQueueMode == qmDuplex && !FPrimed) {
    Size = Min(Size, static_cast<int32_t>(FTransfer->dwBufferLength));
    std::memcpy(Data, FTransfer->lpData, static_cast<size_t>(Size));
    Flags = 0;
    User = 0;
    if (FQueueCount > FNumBuffers / 2) FPrimed = true;
    return;
  }
  if (Empty()) {
    if (OnEmpty) OnEmpty(this);
    // The last served slot is repeated, without being consumed, when asked to or when no PCM
    // silence can be made; its flags repeat too, so an end-of-data mark ends a read ring again.
    if (FLoopIfEmpty || !pcmIsValidFormat(FPWaveFormat)) {
      const PMMRingBufferRec last = FBuffers[FLastIndex];
      Size = Min(last->Bytes, Size);
      std::memcpy(Data, last->Data, static_cast<size_t>(Size));
      User = last->User;
      Flags = last->Flags;
    } else {
      DeliverSilence(Data, Size);
      Flags = 0;
      User = 0;
    }
    return;
  }
  const PMMRingBufferRec slot = FBuffers[FReadIndex];
  const int32_t n = Min(slot->Bytes, Size);
  std::memcpy(Data, slot->Data, static_cast<size_t>(n));
  // The fill may mark this slot as the last one meanwhile; its flags are read under the lock.
  TRingLock relock(*this);
  User = slot->User;
  Flags = slot->Flags;
  // A 2048-byte slot read with 1000 serves 1000 and moves the other 1048 to the slot's front; the
  // slot stays queued.
  if (slot->Bytes > n) {
    // The rest of the slot is still to come: its end is not reached, and a loop restart
    // belongs to its first piece only.
    Flags &= ~RB_END_OF_DATA;
    slot->Flags &= ~RB_LOOP_RESTARTED;
    slot->Bytes -= n;
    std::memmove(slot->Data, slot->Data + n, static_cast<size_t>(slot->Bytes));
  } else {
    // Remembered for repeats on an empty ring and for the end mark of a fill pass.
    FLastIndex = FReadIndex;
    FReadIndex = (FReadIndex + 1) % FNumBuffers;
    FQueueCount -= 1;
  }
  FBytesQueued -= n;
  Size = n;
}

void TMMRingBuffer::SynchronizeVCL(const std::function<void()>& Method) {
  const std::vector<TMMDSPThread*> workers = ThreadList();
  const bool onWorker = std::find(workers.begin(), workers.end(), TThread::Current()) != workers.end();
  // The main thread, or a thread not in this component's thread list, uses the global call.
  if (IsMainThread() || !onWorker) {
    GlobalSynchronize(Method);
    return;
  }
  // Handing the call only to a main thread seen waiting would deadlock when the main thread
  // starts waiting just after the look; offering it both ways cannot.
  auto job = std::make_shared<TSyncJob>();
  job->Method = Method;
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    FPendingSync = job;
  }
  // The posted call holds the job, so it outlives this call; running late, it finds the job
  // claimed and returns.
  PostToMainThread([job] { job->RunOnce(); });
  while (!job->Done) SleepMs(SLEEPTIME);
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    // Cleared only if still this job, so a newer one is not dropped.
    if (FPendingSync == job) FPendingSync.reset();
  }
  if (job->Error) std::rethrow_exception(job->Error);
}

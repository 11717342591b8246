/*
 * Exercises the main-thread message queue: worker threads post or send messages to hidden windows,
 * and the main thread handles them only when it pumps. The tests check that posted messages keep
 * their order and that pending messages of a message-number range can be counted and removed for
 * one window. They also check that a send blocks its caller until the main thread returns a
 * result, that destroying a window drops its queue and releases a blocked sender, and that the
 * wakeup hook runs once per queued item. GlobalSynchronize is checked from a TMMDSPThread worker
 * and from a plain std::thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/DSPThread.h"
#include "platform/msgloop/MessageQueue.h"

namespace {

TEST(MessageQueue, PostedFromWorkersAndHandledOnTheMainThreadInOrder) {
  std::vector<uintptr_t> seen;
  // Stays true only if every handler call ran on the main thread.
  bool onMain = true;
  THiddenWindow window([&](TMessage& m) {
    seen.push_back(m.WParam);
    onMain = onMain && IsMainThread();
  });
  std::thread worker([&] {
    for (uintptr_t i = 0; i < 50; ++i) PostMessage(window.Handle(), 0x400, i);
  });
  worker.join();
  EXPECT_TRUE(seen.empty());  // nothing runs until the main thread pumps
  EXPECT_EQ(PumpMessages(), 50);
  ASSERT_EQ(seen.size(), 50u);
  // Posts from one worker come out in the order they were posted, so WParam i sits at index i.
  for (uintptr_t i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(onMain);
}

TEST(MessageQueue, PendingMessagesOfARangeAreRemovedBeforeTheyAreHandled) {
  std::vector<uint32_t> seen;
  THiddenWindow window([&](TMessage& m) { seen.push_back(m.Msg); });
  THiddenWindow other([&](TMessage& m) { seen.push_back(m.Msg + 1000); });
  std::thread worker([&] {
    PostMessage(window.Handle(), 0x8001);
    PostMessage(window.Handle(), 0x8002);
    PostMessage(window.Handle(), 0x9000);
    PostMessage(other.Handle(), 0x8001);
  });
  worker.join();
  // Only 0x8001 and 0x8002 sent to window fall in the range; 0x9000 lies outside it, and the
  // 0x8001 sent to other belongs to another window.
  EXPECT_EQ(CountPendingMessages(window.Handle(), 0x8000, 0x8FFF), 2);
  RemovePendingMessages(window.Handle(), 0x8000, 0x8FFF);
  PumpMessages();
  // The handler of other adds 1000, so its surviving 0x8001 appears as 0x8001 + 1000, after the
  // 0x9000 that window handled.
  EXPECT_EQ((std::vector<uint32_t>{0x9000, 0x8001 + 1000}), seen);
}

TEST(MessageQueue, SendWaitsForTheMainThreadAndReturnsItsResult) {
  THiddenWindow window([](TMessage& m) { m.Result = static_cast<intptr_t>(m.WParam) * 2; });
  EXPECT_EQ(SendMessage(window.Handle(), 0x400, 21), 42);  // on the main thread: direct
  std::atomic<intptr_t> result{0};
  std::thread worker([&] { result = SendMessage(window.Handle(), 0x400, 5); });
  // The worker's send blocks until the main thread pumps; once 5 comes back doubled to 10, result
  // is nonzero and PumpUntil stops, unless its limit of 2000 runs out first.
  EXPECT_TRUE(PumpUntil([&] { return result.load() != 0; }, 2000));
  worker.join();
  EXPECT_EQ(result.load(), 10);
}

TEST(MessageQueue, ADestroyedWindowDropsItsMessagesAndReleasesSenders) {
  int handled = 0;
  auto window = std::make_unique<THiddenWindow>([&](TMessage&) { ++handled; });
  const HWND handle = window->Handle();
  std::atomic<bool> sent{false};
  PostMessage(handle, 0x400);
  std::thread worker([&] {
    SendMessage(handle, 0x401);
    sent = true;
  });
  while (CountPendingMessages(handle, 0x401, 0x401) == 0) std::this_thread::yield();
  window.reset();
  worker.join();  // would hang if the send were left waiting
  EXPECT_TRUE(sent);
  PumpMessages();
  // Neither the earlier post of 0x400 nor the queued send reached the handler.
  EXPECT_EQ(handled, 0);
  // The handle of a destroyed window no longer accepts posts.
  EXPECT_FALSE(PostMessage(handle, 0x400));
}

TEST(MessageQueue, WakeupHookFiresForEveryQueuedMessage) {
  std::atomic<int> wakeups{0};
  SetWakeupHook([&] { ++wakeups; });
  THiddenWindow window([](TMessage&) {});
  std::thread worker([&] { PostMessage(window.Handle(), 0x400); PostToMainThread([] {}); });
  worker.join();
  SetWakeupHook(nullptr);
  // One wakeup for the window post and one for PostToMainThread.
  EXPECT_EQ(wakeups.load(), 2);
  EXPECT_EQ(PumpMessages(), 2);
}

class SyncingThread : public TMMDSPThread {
 public:
  using TMMDSPThread::TMMDSPThread;
  std::atomic<bool> RanOnMain{false};
  std::atomic<bool> Done{false};

 protected:
  void Execute() override {
    // From a worker, the lambda is expected to run on the main thread, so the test must pump for
    // Done to become true.
    GlobalSynchronize([this] { RanOnMain = IsMainThread(); });
    Done = true;
  }
};

TEST(GlobalSynchronize, RunsOnTheMainThreadFromAWorkerAndDirectlyElsewhere) {
  SyncingThread thread(nullptr);
  // The test expects the worker to be listed in ThreadList as soon as it is constructed, before
  // Resume.
  EXPECT_EQ(ThreadList().size(), 1u);
  thread.Resume();
  EXPECT_TRUE(PumpUntil([&] { return thread.Done.load(); }, 2000));
  thread.WaitFor();
  EXPECT_TRUE(thread.RanOnMain);

  // A plain thread that is no worker of ours runs the method itself.
  bool onMain = true;
  std::thread plain([&] { GlobalSynchronize([&] { onMain = IsMainThread(); }); });
  plain.join();
  EXPECT_FALSE(onMain);
}

}  // namespace

// TMMWaveOut's properties, states and error paths.
#include <filesystem>
#include <thread>

#include "WaveOutFixture.h"
#include "engine/DSPThread.h"
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "platform/msgloop/AppHooks.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/sync/Sync.h"

namespace {

// Returns the text of the EMMWaveOutError the action throws, or "(no error)" when it returns
// normally; exceptions of any other type pass through to the test.
std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EMMWaveOutError& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST_F(WaveOutTest, PropertyLimits) {
  Build("null", SineBytes(44100, 2, 44100));
  // Sizes below the floor are raised to 32 bytes.
  Out->SetBufferSize(10);
  EXPECT_EQ(Out->BufferSize(), 32);
  // The buffer count is not a plain clamp: 1 is raised to 10, yet 2 further down is kept as it is,
  // and 1000 is cut to 500.
  Out->SetNumBuffers(1);
  EXPECT_EQ(Out->NumBuffers(), 10);
  Out->SetNumBuffers(1000);
  EXPECT_EQ(Out->NumBuffers(), 500);
  Out->SetNumBuffers(2);
  EXPECT_EQ(Out->NumBuffers(), 2);
}

TEST_F(WaveOutTest, PropertiesRefuseChangesWhileOpen) {
  Build("null", SineBytes(44100, 2, 44100));
  // Opening alone, without starting, is enough to lock the four properties below.
  Out->Open();
  const std::string refused = "Change to property while device was open";
  EXPECT_EQ(MessageOf([&] { Out->SetBufferSize(8192); }), refused);
  EXPECT_EQ(MessageOf([&] { Out->SetNumBuffers(20); }), refused);
  EXPECT_EQ(MessageOf([&] { Out->SetDeviceID(0); }), refused);
  EXPECT_EQ(MessageOf([&] { Out->SetCallBackMode(cmThread); }), refused);
  // Each refused change also counts one error.
  EXPECT_EQ(Errors, 4);
  Out->Close();
  // Once the device is closed, the same change goes through.
  EXPECT_NO_THROW(Out->SetNumBuffers(20));
}

TEST_F(WaveOutTest, DeviceChoice) {
  // The device list names two devices separated by ';': the null device and a capture into
  // second.wav.
  Build("null;capture:" + (FDir / "second.wav").string(), SineBytes(44100, 2, 4410));
  EXPECT_EQ(Out->NumDevs(), 2);
  EXPECT_EQ(Out->ProductName(), "Null output");
  Out->SetDeviceID(1);
  // The capture device's product name keeps only the first 22 characters of the path after its
  // prefix.
  EXPECT_EQ(Out->ProductName(), "Capture: " + (FDir / "second.wav").string().substr(0, 22));
  // An id of -1 yields the same name as device 0, and an id one past the last device yields an
  // empty name.
  EXPECT_EQ(WaveOutGetDeviceName(-1), "Null output");
  EXPECT_EQ(WaveOutGetDeviceName(2), "");

  // An id beyond the two devices is not kept: the id falls back to INVALID_ID, and Start then
  // fails with its own message while the state stays closed.
  Out->SetDeviceID(5);
  EXPECT_EQ(Out->DeviceID(), INVALID_ID);
  EXPECT_EQ(Out->ProductName(), "No wave audio playing device found");
  EXPECT_EQ(MessageOf([&] { Out->Start(); }), "Invalid DeviceID");
  EXPECT_EQ(Out->State(), StateBit(wosClose));
}

TEST_F(WaveOutTest, NoDeviceAtAll) {
  // An empty device list gives no devices, so the id is invalid from the start and even Open
  // fails.
  Build("", SineBytes(44100, 2, 4410));
  EXPECT_EQ(Out->NumDevs(), 0);
  EXPECT_EQ(Out->DeviceID(), INVALID_ID);
  EXPECT_EQ(Out->ProductName(), "No wave audio playing device found");
  EXPECT_EQ(MessageOf([&] { Out->Open(); }), "No wave audio playing device found");
}

TEST_F(WaveOutTest, OpenErrorsReportTwiceAndLeaveTheComponentClosed) {
  Build("null", SineBytes(44100, 2, 4410));
  TWaveFormatEx slow{};
  // 500 Hz lies below the 4000 Hz floor that pcmIsValidFormat accepts in the format tests.
  pcmBuildWaveHeader(&slow, 16, 2, 500);  // a rate no device plays
  Source->SetPWaveFormat(&slow);
  int closes = 0;
  Out->OnClose = [&](TComponent*) { ++closes; };
  EXPECT_EQ(MessageOf([&] { Out->Open(); }), "WaveOutOpen:\n\rThe actual device can''t play this format");
  // The failed open counts two errors, still sends one OnClose, and leaves only the closed state
  // bit set.
  EXPECT_EQ(Errors, 2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Out->State(), StateBit(wosClose));

  // With no format at all, the open fails with a different message.
  Source->SetPWaveFormat(nullptr);
  EXPECT_EQ(MessageOf([&] { Out->Open(); }), "WaveOutOpen:\n\rInvalid wave format");
}

TEST_F(WaveOutTest, CallbackModeIsRefusedWithItsMessage) {
  Build("null", {});
  std::string caption, text;
  // The handler receives the text first and the caption second; the previous handler is put back
  // straight after the one call, so nothing later reaches this lambda and its references to
  // locals.
  const TMessageBoxHandler previous =
      SetMessageBoxHandler([&](const std::string& t, const std::string& c, uint32_t) { caption = c, text = t; });
  Out->SetCallBackMode(cmCallback);
  SetMessageBoxHandler(previous);
  EXPECT_EQ(caption, "TMMWaveOut");
  EXPECT_EQ(text, "\"CallBacks\" are called at interrupt time !\n\rThis is currently only supported under Windows 95");
  // The refused mode is replaced by cmWindow.
  EXPECT_EQ(Out->CallBackMode(), cmWindow);
}

TEST_F(WaveOutTest, BusyCursorOnlyAroundALargeStartFill) {
  std::vector<bool> cursor;
  // Records each change of the busy cursor, true when it is shown and false when it is hidden.
  SetBusyCursorHook([&](bool Busy) { cursor.push_back(Busy); });
  Build(Capture("busy.wav"), SineBytes(44100, 2, 44100));
  Out->SetBufferSize(4096);
  Out->SetNumBuffers(24);  // 98304 bytes: below the limit
  Out->Start();
  Out->Close();
  EXPECT_TRUE(cursor.empty());
  Out->SetNumBuffers(25);  // 102400 bytes
  Out->Start();
  Out->Close();
  // With the hourglass switched off, the same large start records nothing, so the only pair in the
  // list comes from the 25-buffer start.
  Out->SetShowHourGlass(false);
  Out->Start();
  Out->Close();
  // Removed before the vector it fills goes out of scope.
  SetBusyCursorHook(nullptr);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

// A live input upstream cannot hold its data while paused.
class TLiveInput : public TMMCustomSoundComponent {
 public:
  using TMMCustomSoundComponent::TMMCustomSoundComponent;
};

TEST_F(WaveOutTest, PauseBehindASoundInputFlushesButKeepsThePosition) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  // live is a local that sits between the source and Out in the chain.
  TLiveInput live;
  live.SetInput(Source.get());
  Out->SetInput(&live);
  Out->SetCallBackMode(cmThread);
  Out->SetTimeFormat(tfMillisecond);
  Out->Start();
  ASSERT_TRUE(Out->HasSoundInput());
  ASSERT_TRUE(PumpUntil([this] { return Out->Position() > 200; }, 5000));
  Out->Pause();
  const int32_t paused = Out->Position();
  EXPECT_GT(paused, 200);
  // Pumping for 200 ms while paused must not move the position, although this pause flushes what
  // is queued.
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Out->Position(), paused);
  Out->Close();
  // Detaches Out from live, which is destroyed at the end of this body while Out, a fixture
  // member, lives on.
  Out->SetInput(nullptr);
}

TEST_F(WaveOutTest, PauseBeforeStartQueuesButWaitsForRestart) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetNumBuffers(4);
  Out->SetTimeFormat(tfMillisecond);
  std::vector<std::string> events;
  Out->OnPause = [&](TComponent*) { events.push_back("pause"); };
  Out->OnStart = [&](TComponent*) { events.push_back("start"); };
  Out->OnRestart = [&](TComponent*) { events.push_back("restart"); };
  Out->Open();
  // Paused while only open, before anything plays.
  Out->Pause();
  Out->Start();
  EXPECT_EQ(Out->State(), StateBit(wosOpen) | StateBit(wosPlay) | StateBit(wosPause));
  // Start still fills all four buffers from the source, one pull each, while the pause bit keeps
  // them from being heard.
  EXPECT_EQ(Source->Pulls, 4);
  PumpUntil([] { return false; }, 200);
  // After 200 ms of pumping, nothing has been heard.
  EXPECT_EQ(Out->Position(), 0);
  Out->Restart();
  EXPECT_TRUE(PumpUntil([this] { return Out->Position() > 50; }, 5000));
  // Each call fires its own event in call order, including the pause that came before Start.
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "start", "restart"}));
}

TEST_F(WaveOutTest, PositionCountsFromZeroAfterReset) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetTimeFormat(tfMillisecond);
  Out->Start();
  ASSERT_TRUE(PumpUntil([this] { return Out->Position() > 250; }, 5000));
  // Paused, nothing is heard after the reset, so the count is exactly where it starts.
  Out->Pause();
  Out->Reset();
  EXPECT_EQ(Out->Position(), 0);
  Out->Restart();
  // After the restart the count grows from zero again, and the component is still playing.
  EXPECT_TRUE(PumpUntil([this] { return Out->Position() > 100; }, 5000));
  EXPECT_TRUE(Out->InState(wosPlay));
}

// Holds the refill that pulls buffer number Pull on the worker thread until released.
struct THeldRefill {
  // Signalled by the held pull as it begins, which tells the main thread that the worker is inside
  // the refill.
  TEvent Entered{true, false};
  // Awaited by the held pull for at most 10000 ms before it goes on.
  TEvent Release{true, false};
  // Records whether the held pull ran off the main thread.
  std::atomic<bool> OnWorker{false};
  // Points at the test's event list; "refill" is added only after the release, so its place before
  // or after "stop" shows whether the caller waited.
  std::vector<std::string>* Log = nullptr;

  // Replaces any earlier BeforePull, and pulls with other numbers return at once. The callback
  // holds this, so the THeldRefill must outlive every pull the output can still make.
  void Attach(TChainSource& Source, int Pull, std::vector<std::string>& Events) {
    Log = &Events;
    Source.BeforePull = [this, Pull](int n) {
      if (n != Pull) return;
      OnWorker = !IsMainThread();
      Entered.SetEvent();
      Release.WaitFor(10000);
      Log->push_back("refill");
    };
  }
};

// Releases a held refill from another thread after a while, as a slow source would end it.
class TLateRelease {
 public:
  // The thread sleeps 50 ms and then releases the refill, which gives the main thread time to
  // enter Stop or Close while the refill is still held.
  explicit TLateRelease(THeldRefill& Held) : FThread([&Held] {
    SleepMs(50);
    Held.Release.SetEvent();
  }) {}
  // Joining here means the scope that owns this object ends only after the release has been sent.
  ~TLateRelease() { FThread.join(); }

 private:
  std::thread FThread;
};

TEST_F(WaveOutTest, StopDuringRefillWaitsForItAndStopsBeforeReturning) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetNumBuffers(2);
  std::vector<std::string> events;
  THeldRefill held;
  // With two buffers, pulls 1 and 2 fill the queue at start, so pull 3 is the first refill.
  held.Attach(*Source, 3, events);
  Out->OnStop = [&](TComponent*) { events.push_back("stop"); };
  Out->Start();
  ASSERT_EQ(held.Entered.WaitFor(5000), wrSignaled);
  {
    TLateRelease release(held);
    Out->Stop();
  }
  EXPECT_FALSE(Out->InState(wosPlay));
  EXPECT_TRUE(held.OnWorker);
  // "refill" before "stop" shows that Stop returned only after the held refill had run to its end.
  EXPECT_EQ(events, (std::vector<std::string>{"refill", "stop"}));
  // Another 100 ms of pumping must bring no second stop once the refill has ended.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(events, (std::vector<std::string>{"refill", "stop"})) << "one stop, and only one";
  // Stop leaves the device open.
  EXPECT_TRUE(Out->InState(wosOpen));
}

TEST_F(WaveOutTest, CloseDuringRefillReturnsClosed) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetNumBuffers(2);
  std::vector<std::string> events;
  THeldRefill held;
  held.Attach(*Source, 3, events);
  Out->OnStop = [&](TComponent*) { events.push_back("stop"); };
  Out->OnClose = [&](TComponent*) { events.push_back("close"); };
  Out->Start();
  ASSERT_EQ(held.Entered.WaitFor(5000), wrSignaled);
  {
    TLateRelease release(held);
    Out->Close();
  }
  EXPECT_TRUE(Out->InState(wosClose));
  // Close first waits for the refill, then stops and closes, each once and in that order.
  EXPECT_EQ(events, (std::vector<std::string>{"refill", "stop", "close"}));
  EXPECT_EQ(Out->Handle(), nullptr);
  EXPECT_NO_THROW(Out->SetBufferSize(8192)) << "the next song may set up the output at once";
}

// A refill that waits for the main thread (an event it synchronises) while the main thread
// stops the output: the stop serves it instead of waiting for ever.
TEST_F(WaveOutTest, StopServesARefillThatWaitsForTheMainThread) {
  Build("null", SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetNumBuffers(2);
  std::vector<std::string> events;
  TEvent entered(true, false);
  // Pull 3 signals, sleeps 20 ms so that the main thread is inside Stop, and then needs the main
  // thread itself; a Stop that only waited for the worker would wait for ever.
  Source->BeforePull = [&](int Pull) {
    if (Pull != 3) return;
    entered.SetEvent();
    SleepMs(20);
    RunOnMainThread([&] { events.push_back("synchronised"); });
  };
  Out->OnStop = [&](TComponent*) { events.push_back("stop"); };
  Out->Start();
  ASSERT_EQ(entered.WaitFor(5000), wrSignaled);
  Out->Stop();
  // "synchronised" before "stop" shows that the main thread ran the call while it was still
  // stopping.
  EXPECT_EQ(events, (std::vector<std::string>{"synchronised", "stop"}));
}

TEST_F(WaveOutTest, AStopLeftFromARunThatEndedDoesNotStopTheNextRun) {
  // 1024 frames of 16-bit stereo are 4096 bytes, exactly one buffer, so a position of 1024 samples
  // means the whole source was heard.
  Build("null", SineBytes(44100, 2, 1024));  // one buffer
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(4096);
  Out->SetTimeFormat(tfSample);
  Out->Start();
  // The run ends on the worker, which posts the stop; the main thread does not take it yet.
  const uint32_t until = GetTickCount() + 5000;
  while (Out->Position() < 1024 && static_cast<int32_t>(until - GetTickCount()) > 0) SleepMs(1);
  SleepMs(100);
  // Only this explicit stop may be counted; the one still queued must not add a second.
  Out->Stop();
  EXPECT_EQ(Stops, 1);
  Out->SetLooping(true);  // the next run never ends by itself
  Out->Start();
  // Pumping now delivers whatever was left queued from the first run, and the looping run must
  // keep playing.
  PumpMessages();
  EXPECT_TRUE(Out->InState(wosPlay));
  EXPECT_EQ(Stops, 1);
  Out->Close();
}

TEST_F(WaveOutTest, ADeviceThatFailsToCloseEndsClosedWithoutItsWorker) {
  const std::filesystem::path gone = FDir / "gone";
  std::filesystem::create_directory(gone);
  // Captures into a subdirectory, so removing that directory after Open leaves the capture file
  // impossible to complete at close.
  Build("capture:" + (gone / "out.wav").string() + ",fast", SineBytes(44100, 2, 4410));
  Out->SetCallBackMode(cmThread);
  Out->Open();
  std::filesystem::remove_all(gone);  // the capture file cannot be completed
  Out->Close();
  // The failed close counts one error, yet the component ends closed with no handle.
  EXPECT_EQ(Errors, 1);
  EXPECT_TRUE(Out->InState(wosClose));
  EXPECT_EQ(Out->Handle(), nullptr);
  // The worker's thread leaves ThreadList within 5 s.
  EXPECT_TRUE(PumpUntil([] { return ThreadList().empty(); }, 5000)) << "the worker has ended";
  // Once the directory exists again, a fresh Start succeeds and adds no error.
  std::filesystem::create_directory(gone);
  Out->Start();
  EXPECT_TRUE(Out->InState(wosPlay)) << "usable again";
  Out->Close();
  EXPECT_EQ(Errors, 1);
}

TEST_F(WaveOutTest, DestroyingDuringARefillWaitsForIt) {
  Build(Capture("destroyed.wav"), SineBytes(44100, 2, 5 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetNumBuffers(2);
  std::vector<std::string> events;
  THeldRefill held;
  held.Attach(*Source, 3, events);
  int closes = 0;
  Out->OnClose = [&](TComponent*) { ++closes; };
  Out->Start();
  ASSERT_EQ(held.Entered.WaitFor(5000), wrSignaled);
  // Releases the held refill 100 ms later, while the main thread is inside the destructor.
  std::thread releaser([&] {
    SleepMs(100);
    held.Release.SetEvent();
  });
  // Destroying the output blocks until the refill has finished, and fires neither OnStop nor
  // OnClose.
  Out.reset();
  releaser.join();
  EXPECT_EQ(events, (std::vector<std::string>{"refill"}));
  EXPECT_EQ(Stops, 0);  // no events while being destroyed
  EXPECT_EQ(closes, 0);
  // What was written before destruction stays in the capture file.
  EXPECT_FALSE(CapturedSamples(FDir / "destroyed.wav").empty());
}

TEST_F(WaveOutTest, RefillThatDeliversNothingEndsThreadAndClosesDevice) {
  Build("null", SineBytes(44100, 2, 3 * 1024));  // three buffers of 4096 bytes
  Source->PromiseMore = true;                    // a stream that never announces its end
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(4096);
  // Two buffers of 4096 bytes serve 12288 bytes of data, so refills keep coming after the data has
  // run out while the stream still claims more.
  Out->SetNumBuffers(2);
  std::string shown;
  // Catches the text that would be shown to the user.
  SetErrorDisplayHook([&](const std::string& t) { shown = t; });
  Out->Start();
  const bool closed = PumpUntil([this] { return Out->InState(wosClose); }, 5000);
  // Removed before the ASSERT below, which returns from the test on failure and would otherwise
  // leave a hook that refers to the dead local string.
  SetErrorDisplayHook(nullptr);
  ASSERT_TRUE(closed);
  EXPECT_EQ(shown, "Error filling wave buffer");
  EXPECT_EQ(Errors, 2);  // raised with the error, and once more by the refill handler
  EXPECT_EQ(Out->Handle(), nullptr);
}

}  // namespace

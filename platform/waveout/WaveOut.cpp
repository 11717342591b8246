// The wave output devices. Each open device owns a driver thread that hands the queued
// buffers to its sink in order and reports a buffer done once the sink has played it; every
// sink call is made from that thread (or under its lock), so pause, restart and reset are
// requests the driver carries out before the caller returns.
#include "platform/waveout/WaveOut.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <map>
#include <memory>
#include <thread>

#include "platform/waveout/AudioSink.h"
#include "platform/waveout/DeviceList.h"
#include "platform/waveout/ErrorText.h"

namespace {

constexpr uint32_t kAllStandardFormats = 0xFFF;
// With nothing to hand over or report (paused, or nothing queued) the driver sleeps until it is
// woken by a request, a write or the close; the minute is a safety net, not a poll, so a paused
// player costs no wake-ups.
constexpr int kIdleWaitMs = 60000;
// The longest wait for room in the device or for the next buffer to be heard.
constexpr int kPlayingWaitMs = 1000;
constexpr int kDriverNice = -10;
// How long a device without pacing lets buffers short of a batch wait.
constexpr int kBatchWaitMs = 1;

struct TQueued {
  TWaveHdr* Header;
  uint32_t HandedBytes = 0;
  int64_t EndFrame = -1;  // set once the whole buffer is handed over
};


bool FormatSupported(const TWaveFormatEx* Format) {
  if (Format == nullptr) return false;
  const bool pcm = Format->wFormatTag == WAVE_FORMAT_PCM &&
                   (Format->wBitsPerSample == 8 || Format->wBitsPerSample == 16 || Format->wBitsPerSample == 24 ||
                    Format->wBitsPerSample == 32);
  const bool ieeeFloat = Format->wFormatTag == 3 && Format->wBitsPerSample == 32;
  return (pcm || ieeeFloat) && Format->nChannels >= 1 && Format->nChannels <= 8 && Format->nSamplesPerSec >= 1000 &&
         Format->nSamplesPerSec <= 384000 && Format->nBlockAlign == Format->nChannels * ((Format->wBitsPerSample + 7) / 8);
}

bool FindDevice(uint32_t DeviceID, TDeviceEntry& Entry) {
  const std::vector<TDeviceEntry> devices = CurrentDevices();
  const size_t index = DeviceID == WAVE_MAPPER ? 0 : DeviceID;
  if (index >= devices.size()) return false;
  Entry = devices[index];
  return true;
}

TSinkResult OpenSink(const TDeviceEntry& Entry, const TWaveFormatEx& Format) {
  switch (Entry.Kind) {
    case dkAlsa: return CreateAlsaSink(Format, Entry.Target);
    case dkCapture: return CreateCaptureSink(Format, Entry.Target, Entry.Fast);
    case dkNull: break;
  }
  return CreateNullSink(Format);
}

}  // namespace

struct TWaveOutDevice {
  std::unique_ptr<TAudioSink> Sink;
  TWaveFormatEx Format{};
  TWaveOutProc Callback = nullptr;
  uintptr_t Instance = 0;

  std::mutex Lock;
  std::condition_variable RequestsApplied;
  std::deque<TQueued> Queue;
  size_t FirstUnhanded = 0;  // index in Queue of the first buffer not fully handed over
  int64_t Handed = 0;        // frames handed over since the open or the last reset
  size_t Prepared = 0;       // headers prepared for this device
  bool WantPaused = false;
  bool Paused = false;
  bool DropWanted = false;
  bool Closing = false;
  bool ClosedFromDriver = false;  // then the driver thread detaches itself
  uint64_t Requests = 0;
  uint64_t Applied = 0;
  std::string Failure;  // a sink that failed keeps the reason for the close
  std::unique_ptr<TAudioSink> FailedSink;
  std::thread Driver;

  void Notify(uint32_t Msg, TWaveHdr* Header = nullptr) {
    if (Callback != nullptr) Callback(this, Msg, Instance, reinterpret_cast<uintptr_t>(Header), 0);
  }

  static void ReturnBuffer(TWaveHdr* Header) {
    Header->dwFlags = (Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  }

  // Asks the driver to act and waits until it has (not when the driver itself asks).
  void Request(std::unique_lock<std::mutex>& Guard) {
    const uint64_t ticket = ++Requests;
    Sink->Wake();
    if (std::this_thread::get_id() == Driver.get_id()) return;
    RequestsApplied.wait(Guard, [&] { return Applied >= ticket; });
  }

  // A device without pacing is woken for a batch of buffers rather than for each one: the
  // writer then hands over half of its buffers for every two thread switches, while it
  // still has the other half to fill.
  bool WakeForWrite(bool DriverWasIdle) const {
    if (Sink->Paced()) return DriverWasIdle;
    return Queue.size() - FirstUnhanded >= std::max<size_t>(Prepared / 2, 1);
  }

  int64_t Played() { return std::clamp<int64_t>(Handed - Sink->Delay(), 0, Handed); }

  void ApplyRequests(std::unique_lock<std::mutex>& Guard) {
    if (WantPaused != Paused) {
      Sink->Pause(WantPaused);
      Paused = WantPaused;
    }
    if (DropWanted) {
      DropWanted = false;
      Sink->Drop();
      std::deque<TQueued> returned;
      returned.swap(Queue);
      FirstUnhanded = 0;
      Handed = 0;
      Guard.unlock();
      for (TQueued& q : returned) {
        ReturnBuffer(q.Header);
        Notify(WOM_DONE, q.Header);
      }
      Guard.lock();
    }
    Applied = Requests;
    RequestsApplied.notify_all();
  }

  // Reports the oldest buffer once it has been heard; true when one was reported.
  bool ReportHeard(std::unique_lock<std::mutex>& Guard) {
    if (FirstUnhanded == 0 || Queue.front().EndFrame > Played()) return false;
    TWaveHdr* header = Queue.front().Header;
    Queue.pop_front();
    --FirstUnhanded;
    Guard.unlock();
    ReturnBuffer(header);
    Notify(WOM_DONE, header);
    Guard.lock();
    return true;
  }

  // Hands what fits of the next buffer to the sink; the frames it still wants, or 0.
  int64_t HandOver() {
    TQueued& q = Queue[FirstUnhanded];
    const int32_t block = Format.nBlockAlign;
    const int64_t frames = (static_cast<int64_t>(q.Header->dwBufferLength) - q.HandedBytes) / block;
    int64_t taken = frames > 0 ? Sink->Write(q.Header->lpData + q.HandedBytes, frames) : 0;
    if (taken < 0) {
      // A device that fails midway (unplugged, disk full) gives way to a silent one paced by the
      // clock: playback keeps its timing instead of racing through the rest, and the close
      // reports the failure.
      Failure = std::string("the device stopped accepting samples: ") + std::strerror(static_cast<int>(-taken));
      FailedSink = std::move(Sink);
      Sink = CreateNullSink(Format).Sink;
      return frames;
    }
    q.HandedBytes += static_cast<uint32_t>(taken * block);
    Handed += taken;
    if (taken < frames) return frames - taken;
    q.EndFrame = Handed;
    ++FirstUnhanded;
    return 0;
  }

  int MsUntilFrontHeard() {
    if (FirstUnhanded == 0 || Paused) return kIdleWaitMs;
    const int64_t missing = Queue.front().EndFrame - Played();
    return static_cast<int>(std::clamp<int64_t>(missing * 1000 / std::max<uint32_t>(Format.nSamplesPerSec, 1) + 1, 1, kPlayingWaitMs));
  }

  void Run() {
    // Above the thread that refills (best effort, as raising needs privileges): the driver then
    // reports a run of finished buffers before the refill thread wakes, and it wakes once for all.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kDriverNice);
    Notify(WOM_OPEN);
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
      ApplyRequests(guard);
      if (Closing) break;
      if (ReportHeard(guard)) continue;
      int64_t wanted = 0;
      if (!Paused && FirstUnhanded < Queue.size()) {
        wanted = HandOver();
        if (wanted == 0) continue;
      }
      // While data waits to be handed over, the room wait also reports what was heard meanwhile;
      // a separate wake-up per finished buffer is needed only when nothing is left to hand over.
      int waitMs = wanted > 0 ? kPlayingWaitMs : MsUntilFrontHeard();
      // Without pacing, buffers short of a batch are picked up by looking again shortly.
      if (!Sink->Paced() && !Paused) waitMs = kBatchWaitMs;
      guard.unlock();
      Sink->Wait(wanted, waitMs);
      guard.lock();
    }
    guard.unlock();
    Notify(WOM_CLOSE);
  }
};

namespace {

// The open devices. A call holds its device for its whole length, so a close on another
// thread cannot free it underneath; the driver thread holds it until it has ended.
std::mutex gHandlesLock;
std::map<HWAVEOUT, std::shared_ptr<TWaveOutDevice>> gHandles;

std::shared_ptr<TWaveOutDevice> FindHandle(HWAVEOUT Device) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  const auto it = gHandles.find(Device);
  return it == gHandles.end() ? nullptr : it->second;
}

// Runs Action on an open device under its lock; an unknown handle is refused.
template <typename TAction>
MMRESULT WithDevice(HWAVEOUT Device, TAction Action) {
  const std::shared_ptr<TWaveOutDevice> held = FindHandle(Device);
  if (!held) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> guard(Device->Lock);
  return Action(guard);
}

bool HeaderValid(const TWaveHdr* Header, uint32_t Size) { return Header != nullptr && Size >= sizeof(TWaveHdr); }

}  // namespace

uint32_t waveOutGetNumDevs() { return static_cast<uint32_t>(CurrentDevices().size()); }

MMRESULT waveOutGetDevCaps(uint32_t DeviceID, TWaveOutCaps* Caps, uint32_t Size) {
  if (Caps == nullptr || Size < sizeof(TWaveOutCaps)) return MMSYSERR_INVALPARAM;
  TDeviceEntry entry;
  if (!FindDevice(DeviceID, entry)) return MMSYSERR_BADDEVICEID;
  std::memset(Caps, 0, sizeof(TWaveOutCaps));
  Caps->wMid = 0xFFFF;  // no registered maker
  Caps->wPid = static_cast<uint16_t>(entry.Kind);
  Caps->vDriverVersion = 0x0100;
  std::strncpy(Caps->szPname, entry.Name().c_str(), sizeof(Caps->szPname) - 1);
  Caps->dwFormats = kAllStandardFormats;
  Caps->wChannels = 2;
  Caps->dwSupport = WAVECAPS_POSITION;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* Device, uint32_t DeviceID, const TWaveFormatEx* Format, TWaveOutProc Callback,
                     uintptr_t Instance, uint32_t Flags) {
  if ((Flags & ~(WAVE_FORMAT_QUERY | CALLBACK_FUNCTION)) != 0) return MMSYSERR_INVALFLAG;
  TDeviceEntry entry;
  if (!FindDevice(DeviceID, entry)) return MMSYSERR_BADDEVICEID;
  if (!FormatSupported(Format)) return WAVERR_BADFORMAT;
  if (Flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (Device == nullptr) return MMSYSERR_INVALPARAM;
  TSinkResult sink = OpenSink(entry, *Format);
  if (!sink.Sink) return ResultWithReason(sink.Error, sink.Reason);
  auto device = std::make_shared<TWaveOutDevice>();
  device->Sink = std::move(sink.Sink);
  device->Format = *Format;
  device->Callback = (Flags & CALLBACK_FUNCTION) ? Callback : nullptr;
  device->Instance = Instance;
  {
    std::lock_guard<std::mutex> guard(gHandlesLock);
    gHandles[device.get()] = device;
  }
  *Device = device.get();
  // The handle is known before the open notification arrives on the driver thread.
  std::lock_guard<std::mutex> guard(device->Lock);
  device->Driver = std::thread([device] {
    device->Run();
    // Closed from its own callback: nobody joins this thread.
    std::lock_guard<std::mutex> guard(device->Lock);
    if (device->ClosedFromDriver) device->Driver.detach();
  });
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size) {
  if (!HeaderValid(Header, Size)) return MMSYSERR_INVALPARAM;
  return WithDevice(Device, [&](std::unique_lock<std::mutex>&) {
    if (!(Header->dwFlags & WHDR_PREPARED)) ++Device->Prepared;
    Header->dwFlags = (Header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size) {
  if (!HeaderValid(Header, Size)) return MMSYSERR_INVALPARAM;
  return WithDevice(Device, [&](std::unique_lock<std::mutex>&) {
    if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if ((Header->dwFlags & WHDR_PREPARED) && Device->Prepared > 0) --Device->Prepared;
    Header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutWrite(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size) {
  if (!HeaderValid(Header, Size)) return MMSYSERR_INVALPARAM;
  return WithDevice(Device, [&](std::unique_lock<std::mutex>&) {
    if (!(Header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    Header->dwFlags = (Header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    // A driver still busy with earlier buffers comes to this one by itself.
    const bool driverIdle = Device->FirstUnhanded == Device->Queue.size();
    Device->Queue.push_back(TQueued{Header});
    if (Device->WakeForWrite(driverIdle)) Device->Sink->Wake();
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutPause(HWAVEOUT Device) {
  return WithDevice(Device, [&](std::unique_lock<std::mutex>& Guard) {
    Device->WantPaused = true;
    Device->Request(Guard);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutRestart(HWAVEOUT Device) {
  return WithDevice(Device, [&](std::unique_lock<std::mutex>& Guard) {
    Device->WantPaused = false;
    Device->Request(Guard);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutReset(HWAVEOUT Device) {
  return WithDevice(Device, [&](std::unique_lock<std::mutex>& Guard) {
    Device->DropWanted = true;
    Device->Request(Guard);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutGetPosition(HWAVEOUT Device, TMMTime* Time, uint32_t Size) {
  if (Time == nullptr || Size < sizeof(TMMTime)) return MMSYSERR_INVALPARAM;
  return WithDevice(Device, [&](std::unique_lock<std::mutex>&) {
    const int64_t played = Device->Played();
    if (Time->wType == TIME_SAMPLES) {
      Time->Value = static_cast<uint32_t>(played);
    } else {
      Time->wType = TIME_BYTES;
      Time->Value = static_cast<uint32_t>(played * Device->Format.nBlockAlign);
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutClose(HWAVEOUT Device) {
  std::string failure;
  const MMRESULT result = WithDevice(Device, [&](std::unique_lock<std::mutex>& Guard) {
    if (!Device->Queue.empty()) return WAVERR_STILLPLAYING;
    if (Device->Closing) return MMSYSERR_INVALHANDLE;  // a close on another thread got here first
    Device->Closing = true;
    Device->Sink->Wake();
    Device->ClosedFromDriver = Device->Driver.get_id() == std::this_thread::get_id();
    if (!Device->ClosedFromDriver) {
      Guard.unlock();
      Device->Driver.join();
      Guard.lock();
    }
    std::string reason;
    if (Device->FailedSink && !Device->FailedSink->Finish(reason)) failure = reason;
    else if (!Device->Sink->Finish(reason)) failure = reason;
    else failure = Device->Failure;
    return MMSYSERR_NOERROR;
  });
  if (result != MMSYSERR_NOERROR) return result;
  {
    std::lock_guard<std::mutex> guard(gHandlesLock);
    gHandles.erase(Device);
  }
  return failure.empty() ? MMSYSERR_NOERROR : ResultWithReason(MMSYSERR_ERROR, failure);
}

MMRESULT waveOutGetErrorText(MMRESULT Error, char* Text, uint32_t Size) {
  if (Text == nullptr || Size == 0) return MMSYSERR_INVALPARAM;
  std::string text;
  if (!WaveOutResultText(Error, text)) {
    Text[0] = '\0';
    return MMSYSERR_BADDEVICEID;  // as the system answers for a number it does not know
  }
  const size_t length = std::min<size_t>(text.size(), Size - 1);
  std::memcpy(Text, text.data(), length);
  Text[length] = '\0';
  return MMSYSERR_NOERROR;
}

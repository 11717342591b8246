/*
 * Plays one WAV sound at a time on device 0 through a single player that is never destroyed.
 * sndPlaySound loads and parses the sound. Play then stops any earlier sound, opens the device and
 * starts a thread. That thread queues every piece, waits for the device callback to hand pieces
 * back, queues them again when looping, and closes the device when none is left or a stop is asked
 * for. FLock guards the returned-header queue and the stop and done flags shared with the
 * callback.
 */
#include "platform/waveout/SndPlaySound.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waveout/WaveOut.h"

namespace {

// Buffers of about a quarter second keep the device fed without holding the whole sound twice.
constexpr size_t kPieceBytes = 44100;
constexpr size_t kRiffHeader = 12;
constexpr size_t kChunkHeader = 8;

uint32_t Le32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) | static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

struct TSound {
  TWaveFormatEx Format{};
  std::vector<char> Samples;
};

// Reads the format and the samples of a RIFF WAVE image; a data chunk cut short keeps what is there.
bool ParseWave(const char* Image, size_t Size, TSound& Sound) {
  if (Size < kRiffHeader || std::memcmp(Image, "RIFF", 4) != 0 || std::memcmp(Image + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  // Walks the chunks; a chunk body is padded to an even length, so an odd length skips one byte
  // more. A data chunk met before any fmt chunk is skipped.
  for (size_t at = kRiffHeader; at + kChunkHeader <= Size;) {
    const uint32_t length = Le32(Image + at + 4);
    const char* body = Image + at + kChunkHeader;
    const size_t available = Size - at - kChunkHeader;
    if (std::memcmp(Image + at, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
      // Only the 16 bytes of the basic format are copied; any extension is ignored and cbSize
      // cleared.
      std::memcpy(&Sound.Format, body, 16);
      Sound.Format.cbSize = 0;
      haveFormat = true;
    } else if (std::memcmp(Image + at, "data", 4) == 0 && haveFormat) {
      const size_t bytes = std::min<size_t>(length, available);
      const size_t block = Sound.Format.nBlockAlign > 0 ? Sound.Format.nBlockAlign : 1;
      // Keeps whole frames only: 1001 bytes with a block of 4 keep 1000.
      Sound.Samples.assign(body, body + bytes - bytes % block);
      return !Sound.Samples.empty();
    }
    at += kChunkHeader + length + (length & 1);
  }
  return false;
}

class TSoundPlayer {
 public:
  bool Play(std::shared_ptr<TSound> Sound, uint32_t Flags) {
    std::unique_lock<std::mutex> call(FCallLock);
    if (FThread.joinable()) {
      // A thread that has finished is still joinable, so it is joined through StopLocked before a
      // new one starts; only a sound still playing makes SND_NOSTOP fail.
      if ((Flags & SND_NOSTOP) && !Finished()) return false;
      StopLocked();
    }
    if (!Sound) return true;
    // Looping is honoured only with SND_ASYNC, since a looping sound never ends by itself and a
    // synchronous call joins the thread.
    if (!Open(std::move(Sound), (Flags & SND_LOOP) && (Flags & SND_ASYNC))) return false;
    FThread = std::thread([this] { Run(); });
    if (!(Flags & SND_ASYNC)) FThread.join();
    return true;
  }

 private:
  static void Callback(HWAVEOUT, uint32_t Msg, uintptr_t Instance, uintptr_t Param1, uintptr_t) {
    if (Msg != WOM_DONE) return;
    auto* self = reinterpret_cast<TSoundPlayer*>(Instance);
    std::lock_guard<std::mutex> guard(self->FLock);
    self->FReturned.push_back(reinterpret_cast<TWaveHdr*>(Param1));
    self->FChanged.notify_all();
  }

  bool Finished() {
    std::lock_guard<std::mutex> guard(FLock);
    return FDone;
  }

  bool Open(std::shared_ptr<TSound> Sound, bool Loop) {
    FSound = std::move(Sound);
    if (waveOutOpen(&FDevice, WAVE_MAPPER, &FSound->Format, &Callback, reinterpret_cast<uintptr_t>(this),
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      FSound.reset();
      return false;
    }
    // waveOutOpen accepted the format only with nBlockAlign equal to channels times bytes per
    // sample, so the block is at least 1. A piece is a whole number of blocks, for example 44096
    // bytes with a block of 8.
    const size_t piece = std::max<size_t>(kPieceBytes - kPieceBytes % FSound->Format.nBlockAlign, FSound->Format.nBlockAlign);
    // 100000 bytes in pieces of 44100 make 3 pieces, the last of 11800 bytes.
    const size_t pieces = (FSound->Samples.size() + piece - 1) / piece;
    // Looping queues the sound twice, so one copy plays while the other goes back in line.
    FHeaders.assign(Loop ? 2 * pieces : pieces, TWaveHdr{});
    for (size_t i = 0; i < FHeaders.size(); ++i) {
      const size_t offset = (i % pieces) * piece;
      FHeaders[i].lpData = FSound->Samples.data() + offset;
      FHeaders[i].dwBufferLength = static_cast<uint32_t>(std::min(piece, FSound->Samples.size() - offset));
    }
    FLoop = Loop;
    FStopping = false;
    FDone = false;
    FReturned.clear();
    return true;
  }

  void Run() {
    size_t outstanding = 0;
    for (TWaveHdr& header : FHeaders) {
      // If a header cannot be queued, the rest are not tried; only the queued ones are waited for.
      if (waveOutPrepareHeader(FDevice, &header, sizeof(header)) != MMSYSERR_NOERROR ||
          waveOutWrite(FDevice, &header, sizeof(header)) != MMSYSERR_NOERROR)
        break;
      ++outstanding;
    }
    std::unique_lock<std::mutex> guard(FLock);
    while (outstanding > 0) {
      FChanged.wait(guard, [this] { return FStopping || !FReturned.empty(); });
      if (FStopping) break;
      TWaveHdr* header = FReturned.front();
      FReturned.pop_front();
      // While looping, a returned piece goes straight back in line, so outstanding falls only when
      // a write fails.
      if (FLoop && waveOutWrite(FDevice, header, sizeof(*header)) == MMSYSERR_NOERROR) continue;
      --outstanding;
    }
    FDone = true;
    // The lock is released before Close: the reset there returns the queued headers through
    // Callback, which takes FLock.
    guard.unlock();
    // The device is given back as soon as the sound is over.
    Close();
  }

  void Close() {
    // Reset hands back every queued header and clears its queued flag, which the unprepare and
    // close calls require.
    waveOutReset(FDevice);
    for (TWaveHdr& header : FHeaders) waveOutUnprepareHeader(FDevice, &header, sizeof(header));
    waveOutClose(FDevice);
    FDevice = nullptr;
    FHeaders.clear();
    FSound.reset();
  }

  void StopLocked() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStopping = true;
      FChanged.notify_all();
    }
    FThread.join();
  }

  std::mutex FCallLock;  // one sndPlaySound at a time
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TWaveHdr*> FReturned;
  bool FStopping = false;
  bool FDone = false;
  bool FLoop = false;
  HWAVEOUT FDevice = nullptr;
  std::vector<TWaveHdr> FHeaders;
  std::shared_ptr<TSound> FSound;
  std::thread FThread;
};

// Never destroyed: a sound still playing at exit must not meet a player torn down under it.
TSoundPlayer& Player() {
  static TSoundPlayer* player = new TSoundPlayer;
  return *player;
}

std::shared_ptr<TSound> LoadSound(const char* Sound, uint32_t Flags) {
  auto sound = std::make_shared<TSound>();
  if (Flags & SND_MEMORY) {
    // The image is read up to the size its RIFF header gives.
    const uint32_t size = WaveImageSize(Sound);
    return size > 0 && ParseWave(Sound, size, *sound) ? sound : nullptr;
  }
  std::ifstream in(Sound, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWave(image.data(), image.size(), *sound) ? sound : nullptr;
}

}  // namespace

uint32_t WaveImageSize(const void* Sound) {
  const auto* image = static_cast<const char*>(Sound);
  if (image == nullptr || std::memcmp(image, "RIFF", 4) != 0) return 0;
  return Le32(image + 4) + kChunkHeader;
}

bool sndPlaySound(const char* Sound, uint32_t Flags) {
  if (Sound == nullptr) return Player().Play(nullptr, 0);
  std::shared_ptr<TSound> sound = LoadSound(Sound, Flags);
  if (!sound) return false;
  return Player().Play(std::move(sound), Flags);
}

// Real sound through ALSA. The PCM is opened in blocking mode, but the driver thread only
// writes what fits and waits in poll() beside an eventfd, so pause, reset and close reach it
// at once and no ALSA call ever waits for the hardware.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/waveout/AudioSink.h"
#include "platform/waveout/WaveOut.h"

namespace {

constexpr unsigned kBufferMicroseconds = 200000;
constexpr unsigned kPeriodMicroseconds = 50000;

// ALSA prints its own complaints to stderr; our callers get the reason in the error text.
void Quiet(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&Quiet); });
}

snd_pcm_format_t AlsaFormat(const TWaveFormatEx& Format) {
  if (Format.wFormatTag == 3 && Format.wBitsPerSample == 32) return SND_PCM_FORMAT_FLOAT_LE;
  if (Format.wFormatTag != WAVE_FORMAT_PCM) return SND_PCM_FORMAT_UNKNOWN;
  switch (Format.wBitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return Format.nBlockAlign == 3 * Format.nChannels ? SND_PCM_FORMAT_S24_3LE : SND_PCM_FORMAT_S24_LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

uint32_t OpenErrorCode(int Error) {
  if (Error == -EBUSY || Error == -EAGAIN) return MMSYSERR_ALLOCATED;
  if (Error == -ENOENT || Error == -ENODEV || Error == -ENXIO) return MMSYSERR_BADDEVICEID;
  return MMSYSERR_ERROR;
}

class TAlsaSink : public TAudioSink {
 public:
  TAlsaSink(snd_pcm_t* Pcm, int WakeFd, bool CanPause) : FPcm(Pcm), FWakeFd(WakeFd), FCanPause(CanPause) {
    const int count = snd_pcm_poll_descriptors_count(FPcm);
    FPcmFds.resize(std::max(count, 0));
    if (count > 0) snd_pcm_poll_descriptors(FPcm, FPcmFds.data(), count);
  }
  ~TAlsaSink() override {
    snd_pcm_close(FPcm);
    close(FWakeFd);
  }

  int64_t Write(const char* Data, int64_t Frames) override {
    snd_pcm_sframes_t room = snd_pcm_avail(FPcm);
    if (room < 0) {
      if (snd_pcm_recover(FPcm, static_cast<int>(room), 1) < 0) return room;
      room = snd_pcm_avail(FPcm);
      if (room < 0) return room;
    }
    const snd_pcm_uframes_t count = static_cast<snd_pcm_uframes_t>(std::min<int64_t>(Frames, room));
    if (count == 0) return 0;
    snd_pcm_sframes_t written = snd_pcm_writei(FPcm, Data, count);
    if (written == -EPIPE || written == -ESTRPIPE) {
      if (snd_pcm_recover(FPcm, static_cast<int>(written), 1) < 0) return written;
      written = snd_pcm_writei(FPcm, Data, count);
    }
    return written;
  }

  int64_t Delay() override {
    snd_pcm_sframes_t delay = 0;
    // After an underrun everything handed over has been heard.
    if (snd_pcm_delay(FPcm, &delay) < 0) return 0;
    return std::max<snd_pcm_sframes_t>(delay, 0);
  }

  void Pause(bool On) override {
    if (On) {
      // A PCM that cannot pause just is not fed: what it holds plays out and counts as heard.
      FPausedInAlsa = FCanPause && snd_pcm_state(FPcm) == SND_PCM_STATE_RUNNING && snd_pcm_pause(FPcm, 1) == 0;
    } else if (FPausedInAlsa) {
      if (snd_pcm_pause(FPcm, 0) < 0) snd_pcm_prepare(FPcm);
      FPausedInAlsa = false;
    }
  }

  void Drop() override {
    // With everything heard there is nothing to forget; dropping then would only discard what
    // a plugin (a file tap, a resampler) still holds of frames the device already played.
    if (Delay() == 0 && !FPausedInAlsa) return;
    snd_pcm_drop(FPcm);
    snd_pcm_prepare(FPcm);
    FPausedInAlsa = false;
  }

  void Wait(int64_t Frames, int MaxMs) override {
    std::vector<pollfd> fds;
    fds.push_back({FWakeFd, POLLIN, 0});
    const bool running = snd_pcm_state(FPcm) == SND_PCM_STATE_RUNNING;
    if (Frames > 0 && running) fds.insert(fds.end(), FPcmFds.begin(), FPcmFds.end());
    // A PCM that is not running has room or needs a write to start; the short wait only keeps
    // a PCM stuck in an odd state from turning this into a spin.
    if (Frames > 0 && !running) MaxMs = std::min(MaxMs, 5);
    if (poll(fds.data(), fds.size(), MaxMs) > 0 && (fds[0].revents & POLLIN)) {
      eventfd_t value;
      eventfd_read(FWakeFd, &value);
    }
  }

  void Wake() override { eventfd_write(FWakeFd, 1); }

 private:
  snd_pcm_t* FPcm;
  const int FWakeFd;
  const bool FCanPause;
  std::vector<pollfd> FPcmFds;
  bool FPausedInAlsa = false;
};

std::string Describe(const std::string& PcmName, const char* Step, int Error) {
  return "ALSA device \"" + PcmName + "\": " + Step + ": " + snd_strerror(Error);
}

// Sets up the hardware side; 0 or a negative ALSA error, with the step that failed.
int Configure(snd_pcm_t* Pcm, const TWaveFormatEx& Format, const char*& Step, bool& CanPause) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned buffer = kBufferMicroseconds, period = kPeriodMicroseconds;
  int dir = 0, e;
  Step = "format not supported";
  if ((e = snd_pcm_hw_params_any(Pcm, hw)) < 0) return e;
  if ((e = snd_pcm_hw_params_set_access(Pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return e;
  if ((e = snd_pcm_hw_params_set_format(Pcm, hw, AlsaFormat(Format))) < 0) return e;
  if ((e = snd_pcm_hw_params_set_channels(Pcm, hw, Format.nChannels)) < 0) return e;
  if ((e = snd_pcm_hw_params_set_rate_resample(Pcm, hw, 1)) < 0) return e;
  if ((e = snd_pcm_hw_params_set_rate(Pcm, hw, Format.nSamplesPerSec, 0)) < 0) return e;
  Step = "cannot set up the buffer";
  if ((e = snd_pcm_hw_params_set_buffer_time_near(Pcm, hw, &buffer, &dir)) < 0) return e;
  if ((e = snd_pcm_hw_params_set_period_time_near(Pcm, hw, &period, &dir)) < 0) return e;
  if ((e = snd_pcm_hw_params(Pcm, hw)) < 0) return e;
  CanPause = snd_pcm_hw_params_can_pause(hw) == 1;
  snd_pcm_uframes_t periodFrames = 0;
  snd_pcm_hw_params_get_period_size(hw, &periodFrames, &dir);
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  Step = "cannot set up the start";
  if ((e = snd_pcm_sw_params_current(Pcm, sw)) < 0) return e;
  // Start with the first frames: a sound shorter than a period must still be heard.
  if ((e = snd_pcm_sw_params_set_start_threshold(Pcm, sw, 1)) < 0) return e;
  if ((e = snd_pcm_sw_params_set_avail_min(Pcm, sw, std::max<snd_pcm_uframes_t>(periodFrames, 1))) < 0) return e;
  return snd_pcm_sw_params(Pcm, sw);
}

}  // namespace

TSinkResult CreateAlsaSink(const TWaveFormatEx& Format, const std::string& PcmName) {
  SilenceAlsa();
  TSinkResult result;
  snd_pcm_t* pcm = nullptr;
  int e = snd_pcm_open(&pcm, PcmName.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (e < 0) {
    result.Error = OpenErrorCode(e);
    result.Reason = Describe(PcmName, "cannot open", e);
    return result;
  }
  const char* step = "";
  bool canPause = false;
  if (AlsaFormat(Format) == SND_PCM_FORMAT_UNKNOWN) e = -EINVAL, step = "format not supported";
  else e = Configure(pcm, Format, step, canPause);
  const int wakeFd = e < 0 ? -1 : eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (e < 0 || wakeFd < 0) {
    result.Error = e < 0 && std::string(step) == "format not supported" ? WAVERR_BADFORMAT : MMSYSERR_ERROR;
    result.Reason = Describe(PcmName, step, e < 0 ? e : -errno);
    snd_pcm_close(pcm);
    return result;
  }
  result.Sink = std::make_unique<TAlsaSink>(pcm, wakeFd, canPause);
  return result;
}

bool AlsaPcmUsable(const std::string& PcmName) {
  SilenceAlsa();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, PcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

// The spectrum display of the player (128 x 69, 16-bit stereo at 44.1 kHz, FFT of 128 points):
// the cost of one analysed and drawn frame of each kind beside the bare real FFT it contains,
// and the share of one core the display takes while 44.1 kHz audio is delivered in real time
// (one 4096-byte buffer every 23.2 ms, the first 512 bytes of each analysed, as the player's
// immediate-mode connector does).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "display/Spectrum.h"
#include "engine/Connector.h"
#include "dsp/FFT.h"

namespace {

// One connector buffer; at kBytesPerSecond it lasts 4096 / 176400 s, about 23.2 ms.
constexpr int kBufferBytes = 4096;
// 44100 frames of two 16-bit samples each, so 176400 bytes per second.
constexpr int kBytesPerSecond = 44100 * 4;

// Interleaved stereo test signal with both channels equal: a 220 Hz sine and a 1760 Hz sine plus
// Gaussian noise. The fixed seed gives the same samples on every run, and the result holds 2 *
// frames samples.
std::vector<int16_t> Music(size_t frames) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1500);
  std::vector<int16_t> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / 44100;
    const double v = 6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 1760 * t) + noise(rng);
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

// Sets the player's size (128 x 69), the 16-bit stereo 44.1 kHz format and the player's display
// settings, then the kind under test, and shows the widget.
void PlayerSettings(TMMSpectrum& s, TMMSpectrumKind kind) {
  s.resize(128, 69);
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  s.SetPCMFormat(&format);
  s.SetGain(sg6db);
  s.SetDecayMode(dmStepUp);
  s.SetDecay(6);
  s.SetVerticalScale(18);
  s.SetFrequencyScale(2);
  s.SetPeakDelay(10);
  s.SetPeakSpeed(1);
  s.SetPoint1(30);
  s.SetPoint2(60);
  s.SetInactiveDoted(true);
  s.SetKind(kind);
  s.show();
}

// User plus system time of the whole process in seconds, so the time of every thread counts.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SpectrumFrame(benchmark::State& state) {
  const auto kind = static_cast<TMMSpectrumKind>(state.range(0));
  TMMSpectrum spectrum;
  PlayerSettings(spectrum, kind);
  const std::vector<int16_t> music = Music(44100);
  // Each frame is fed 256 samples (128 stereo frames, 512 bytes). 88200 samples give 344 whole
  // blocks, and the modulo keeps the last read ending at 343 * 256 + 256 = 88064, inside the
  // buffer.
  const size_t blocks = music.size() / 256;
  size_t next = 0;
  for (auto _ : state) {
    spectrum.RefreshPCMData(music.data() + 256 * next);
    next = (next + 1) % blocks;
  }
  // Indexed by the kind's value, so the names follow the order of the range 0..5.
  const char* names[] = {"dots", "lines", "vlines", "bars", "peaks", "scroll"};
  state.SetLabel(std::string(names[kind]) + ": analysis + drawing + hand-over to the screen");
}

void BM_RealFFT128Alone(benchmark::State& state) {
  PFFTReal fft = InitRealFFT(7);
  std::vector<float> data(128);
  const std::vector<int16_t> music = Music(128);
  for (auto _ : state) {
    // Left channel only (even indices), refilled on each pass so that every transform starts from
    // the same input.
    for (int i = 0; i < 128; ++i) data[i] = music[2 * i];
    DoRealFFT(fft, data.data(), 1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetLabel("reference: the 128-point real FFT inside every frame");
  DoneRealFFT(fft);
}

// Three seconds of real-time delivery: a thread standing where the wave output's worker sits
// pushes each played buffer into the player's connector (immediate mode) while the main
// thread paints.
void BM_RealTimeCoreShare(benchmark::State& state) {
  TMMSpectrum spectrum;
  PlayerSettings(spectrum, skLines);
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  TMMDSPComponent output;
  output.SetPWaveFormat(&format);
  TMMConnector connector;
  connector.SetRealTime(false);
  connector.SetSynchronize(false);
  connector.SetSpeed(4000);
  output.SetOutput(&connector);
  connector.SetBufferSize(kBufferBytes);
  connector.SetSpectrum1(&spectrum);
  connector.Opened();
  connector.Started();
  const std::vector<int16_t> music = Music(44100 * 4);
  // Integer microseconds: 4096000000 / 176400 gives 23219 µs between buffers.
  const auto period = std::chrono::microseconds(int64_t(1e6) * kBufferBytes / kBytesPerSecond);
  // One header is reused for every delivered buffer and is freed after the iterations.
  PMMWaveHdr header = AllocWaveHeader(kBufferBytes);
  for (auto _ : state) {
    // The main thread runs this loop so the display can paint while the audio thread delivers
    // buffers; the audio thread ends it.
    QEventLoop loop;
    const double cpuBefore = ProcessCpuSeconds();
    const int64_t framesBefore = spectrum.FramesPresented();
    QElapsedTimer wall;
    wall.start();
    std::thread audio([&] {
      auto due = std::chrono::steady_clock::now();
      // The 705600 bytes of music hold 172 whole buffers, so the 129 buffers of three seconds
      // never reach the wrap.
      const size_t buffers = music.size() * 2 / kBufferBytes;
      // 3 * 176400 / 4096 = 129 buffers, about 2.995 s of audio.
      for (size_t b = 0; b < 3 * kBytesPerSecond / kBufferBytes; ++b) {
        // Sleeping to an absolute due time that grows by period keeps late wake-ups from adding up
        // over the run.
        std::this_thread::sleep_until(due);
        std::memcpy(header->lpData, music.data() + (b % buffers) * kBufferBytes / 2, kBufferBytes);
        header->dwBytesRecorded = kBufferBytes;
        connector.BufferReady(header);
        due += period;
      }
      // Queued so that quit runs in the main thread, inside loop.exec.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    audio.join();
    const double seconds = wall.nsecsElapsed() / 1e9;
    // Process CPU time covers the audio thread as well as the painting, and it is divided by wall
    // time.
    const double share = (ProcessCpuSeconds() - cpuBefore) / seconds;
    state.counters["core_share_%"] = 100.0 * share;
    state.counters["frames_shown"] = static_cast<double>(spectrum.FramesPresented() - framesBefore);
  }
  connector.Stopped();
  FreeWaveHeader(header);
  state.SetLabel("process CPU time / wall time while 44.1 kHz stereo plays, lines kind");
}

}  // namespace

// One run for each kind value from 0 to 5.
BENCHMARK(BM_SpectrumFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealFFT128Alone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTimeCoreShare)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The offscreen platform lets the widgets run without a display; a value that is already set is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Called after QApplication, which takes the Qt arguments out of argc and argv, so the benchmark
  // library parses what is left.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Tests the spectrum as a Qt widget. Data is pushed through its display-feed interface from a
 * separate thread and through a connector chain, and the control's peak tick, mouse hold, peak
 * label, watcher notice and equalizer link are also checked. Every test first calls App() so that
 * one QApplication exists before any widget is built. FramesPresented counts the frames the
 * control has composed, which tells whether a call drew. WaitFor pumps events for checks that
 * depend on timers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <cstring>
#include <thread>

#include "SpectrumSignals.h"
#include "display/Spectrum.h"
#include "dsp/Equalizer.h"
#include "engine/Connector.h"

namespace {

// The static argc and argv stay valid for the application's whole life, as QApplication requires.
QApplication& App() {
  static int argc = 1;
  static char name[] = "tests_display";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down in the exit handlers crashes on the offscreen platform.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// WaitFor polls done, processing events for up to 10 ms and then sleeping 2 ms on each pass.
// Timer-driven changes happen only while events are processed. It returns false once timeoutMs has
// passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    App().processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// Records every DisplayRemoved call so that a test can count them.
struct Watcher : TMMDisplayFeedWatcher {
  void DisplayRemoved(TMMDisplayFeed* display) override { removed.push_back(display); }
  std::vector<TMMDisplayFeed*> removed;
};

}  // namespace

// A 16-bit stereo 44100 Hz header gives a refresh size of 128 frames * 4 bytes = 512. All ten
// blocks from the audio thread must be presented by join time. After events are processed, the
// shown frame and the grabbed widget pixels in DrawingArea must equal the composed frame.
TEST(SpectrumControl, FramesFromAnAudioThreadReachTheScreenWhole) {
  App();
  TMMSpectrum spectrum(nullptr, false);
  spectrum.resize(128, 69);
  spectrum.show();
  TMMDisplayFeed& feed = spectrum;
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  feed.SetPCMFormat(&format);
  ASSERT_EQ(feed.RefreshSize(), 512);
  const int64_t before = spectrum.FramesPresented();
  std::thread audio([&] {
    for (int f = 0; f < 10; ++f) {
      const auto block = BinSine(128, 2, {4 + f, 20}, 12000);
      feed.RefreshPCMData(block.data(), 512);
    }
  });
  audio.join();
  EXPECT_EQ(spectrum.FramesPresented() - before, 10);
  App().processEvents();
  const QImage composed = spectrum.Frame();
  EXPECT_EQ(spectrum.ShownFrame(), composed);
  const QImage onScreen = spectrum.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(onScreen.copy(spectrum.DrawingArea()), composed);
}

// The control is never shown. Data must then be neither presented nor analysed: the magnitudes
// stay 0.
TEST(SpectrumControl, HiddenControlIgnoresData) {
  App();
  TMMSpectrum spectrum(nullptr, false);
  spectrum.SetBitLength(b16Bit);
  const int64_t before = spectrum.FramesPresented();
  spectrum.RefreshPCMData(BinSine(128, 1, {8}, 20000).data());
  EXPECT_EQ(spectrum.FramesPresented(), before);
  EXPECT_EQ(spectrum.Magnitudes()[8], 0);
}

// The same watcher is added twice, yet deleting the control must call DisplayRemoved only once,
// with the feed's pointer.
TEST(SpectrumControl, FeedersAreToldOnceWhenTheControlGoes) {
  App();
  Watcher watcher;
  auto* spectrum = new TMMSpectrum(nullptr, false);
  TMMDisplayFeed* feed = spectrum;
  feed->AddFeedWatcher(&watcher);
  feed->AddFeedWatcher(&watcher);  // held in two slots
  delete spectrum;
  ASSERT_EQ(watcher.removed.size(), 1u);
  EXPECT_EQ(watcher.removed[0], feed);
}

TEST(SpectrumControl, PeaksFallOnTheSharedTick) {
  App();
  TMMSpectrum spectrum;  // with its running 25 ms tick
  spectrum.resize(128, 69);
  spectrum.show();
  spectrum.SetBitLength(b16Bit);
  spectrum.SetPeakDelay(2);  // held for 5 ticks, then gone
  // Speed 0 makes the peak vanish after its hold, so the wait ends when the running tick has
  // cleared it within 2 s.
  spectrum.SetPeakSpeed(0);
  spectrum.RefreshPCMData(BinSine(128, 1, {8}, 20000).data());
  const auto peakOfBin8 = [&] {
    for (const TDrawVal& run : spectrum.CopyDrawArray())
      if (run.Left >= 0 && spectrum.ColumnBins()[run.Left] == 8) return run.Peak;
    return -1;
  };
  ASSERT_GT(peakOfBin8(), 0);
  EXPECT_TRUE(WaitFor([&] { return peakOfBin8() == 0; }, 2000));
}

// The connector runs with real time and synchronizing turned off. Opened must hand the output's
// format on to the spectrum. Each 4096-byte buffer holds 1024 stereo frames, and three buffers
// must give exactly three frames, one per buffer. Bin 96 of 1024 is bin 12 of the 128-point
// analysis.
TEST(SpectrumControl, PlayerChainFeedsTheDisplayFromTheAudioThread) {
  App();
  TMMSpectrum spectrum(nullptr, false);
  spectrum.resize(128, 69);
  spectrum.show();
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  TMMDSPComponent output;  // stands where the wave output sits
  output.SetPWaveFormat(&format);
  TMMConnector connector;
  connector.SetRealTime(false);
  connector.SetSynchronize(false);
  output.SetOutput(&connector);
  connector.SetBufferSize(4096);
  connector.SetSpectrum1(&spectrum);
  connector.Opened();
  connector.Started();
  ASSERT_EQ(spectrum.SampleRate(), 44100);
  ASSERT_EQ(spectrum.Mode(), mStereo);
  // 44100 / 128 * 12 Hz: bin 12 of the 128-point analysis.
  const auto sine = BinSine(1024, 2, {96}, 16000);  // 96 / 1024 = 12 / 128
  const int64_t before = spectrum.FramesPresented();
  std::thread audio([&] {
    for (int b = 0; b < 3; ++b) {
      PMMWaveHdr header = AllocWaveHeader(4096);
      std::memcpy(header->lpData, sine.data(), 4096);
      header->dwBytesRecorded = 4096;
      connector.BufferReady(header);
      FreeWaveHeader(header);
    }
  });
  audio.join();
  EXPECT_EQ(spectrum.FramesPresented() - before, 3);
  EXPECT_EQ(spectrum.GetPeak().Bin, 12);
  connector.Stopped();
}

// Each call builds a fresh control. With the peak label off, no pixel may be white, so any white
// pixels come from the label text.
TEST(SpectrumControl, PeakFrequencyIsWrittenAboveTheStrongestColumn) {
  App();
  const auto whitePixels = [](bool displayPeak) {
    TMMSpectrum spectrum(nullptr, false);
    spectrum.resize(128, 69);
    spectrum.show();
    spectrum.SetBitLength(b16Bit);
    spectrum.SetKind(skBars);
    spectrum.SetDisplayPeak(displayPeak);
    spectrum.RefreshPCMData(BinSine(128, 1, {8}, 20000).data());
    App().processEvents();
    const QImage shown = spectrum.grab().toImage();
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) white += (shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return white;
  };
  EXPECT_EQ(whitePixels(false), 0);
  EXPECT_GT(whitePixels(true), 10);  // "732.1 Hz" in white
}

// While the left button is held, data is not presented. On release the control repaints after a
// reset, and the next block draws again, giving 2 frames. With ShowInfo off, pressing no longer
// pauses, so the block gives 1 more.
TEST(SpectrumControl, HoldingTheMouseShowsInformationAndPausesAnalysis) {
  App();
  TMMSpectrum spectrum(nullptr, false);
  spectrum.resize(128, 69);
  spectrum.show();
  spectrum.SetBitLength(b16Bit);
  const auto block = BinSine(128, 1, {8}, 20000);
  QTest::mousePress(&spectrum, Qt::LeftButton, {}, QPoint(64, 10));
  const int64_t before = spectrum.FramesPresented();
  spectrum.RefreshPCMData(block.data());
  EXPECT_EQ(spectrum.FramesPresented(), before);
  QTest::mouseRelease(&spectrum, Qt::LeftButton, {}, QPoint(64, 10));
  spectrum.RefreshPCMData(block.data());
  EXPECT_EQ(spectrum.FramesPresented(), before + 2);  // the reset's repaint and the block
  spectrum.SetShowInfo(false);
  QTest::mousePress(&spectrum, Qt::LeftButton, {}, QPoint(64, 10));
  spectrum.RefreshPCMData(block.data());
  EXPECT_EQ(spectrum.FramesPresented(), before + 3);
}

// Linking the equalizer switches the control to a rectangular window and 16 bits. ResetData asks
// the equalizer for data, and its response is drawn: 40 dB down on the 60 dB axis is (60 - 40) /
// 60 * 69 = 23 px. Destroying the control at the end of the scope clears the equalizer's link.
TEST(SpectrumControl, EqualizerPreviewDrawsOnTheControl) {
  App();
  TMMEqualizer equalizer;
  {
    TMMSpectrum spectrum(nullptr, false);
    spectrum.resize(128, 69);
    spectrum.show();
    spectrum.SetLogAmp(true);
    equalizer.SetSpectrum(&spectrum);
    EXPECT_EQ(spectrum.Window(), fwRectangular);
    EXPECT_EQ(spectrum.BitLength(), b16Bit);
    const int64_t before = spectrum.FramesPresented();
    spectrum.ResetData();  // a cleared display asks its producer for a frame
    EXPECT_GT(spectrum.FramesPresented(), before);
    EXPECT_NEAR(spectrum.GetPeak().Max, 23, 2);  // a flat response 40 dB down on the 60 dB axis
  }
  EXPECT_EQ(equalizer.Spectrum(), nullptr);  // the control unlinked itself on the way out
}

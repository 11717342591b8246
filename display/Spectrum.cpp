/*
 * Shows analyzer frames in a Qt widget, with optional amplitude and frequency scales around a
 * drawing area. The renderer base draws each frame into FFrame, possibly on another thread.
 * Present copies that frame and its peak label into FShown under FShowLock and queues at most one
 * repaint, and paintEvent copies them back out under the same lock before drawing. Pressing the
 * mouse overlays the frequency and amplitude under the pointer until the info ends.
 */
#include "display/Spectrum.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <cstring>

namespace {

constexpr int kAmpScaleWidth = 32;
constexpr int kFreqScaleHeight = 40;
constexpr int SCALEFONTSIZE = 10;
constexpr TColor INFOCOLOR = clWhite;

bool OnGuiThread(const QObject* Object) { return QThread::currentThread() == Object->thread(); }

}  // namespace

TMMSpectrum::TMMSpectrum(QWidget* Parent, bool RunTick) : QWidget(Parent), TSpectrumRenderer(nullptr, RunTick) {
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(194, 89);
  // Sizing before UpdateArea gives the renderer an area matching the initial widget size.
  UpdateArea();
}

TMMSpectrum::~TMMSpectrum() {
  // Feeders first, then the tick: both would otherwise reach a half-destroyed control.
  NotifyFeedRemoval();
  StopTick();
}

void TMMSpectrum::SetPCMFormat(const TWaveFormatEx* Format) {
  TPCMWaveFormat record{};
  // A null format leaves the record zeroed; otherwise only the PCM record's size is taken from the
  // extended format.
  if (Format != nullptr) std::memcpy(&record, Format, sizeof(record));
  SetPCMWaveFormat(record);
}

void TMMSpectrum::RefreshPCMData(const void* Data, int32_t Bytes) {
  // Buffers shorter than one spectrum's worth are dropped, not analysed.
  if (Bytes >= BytesPerSpectrum()) TSpectrumAnalyzer::RefreshPCMData(Data);
}

QRect TMMSpectrum::DrawingArea() const {
  QRect area = rect();
  // The scales take margins from the area. Example: 194x89 with both scales gives 194-64 by 89-40,
  // a 130x49 area.
  if (FDrawAmpScale) area.adjust(kAmpScaleWidth, 0, -kAmpScaleWidth, 0);
  if (FDrawFreqScale) area.adjust(0, 0, 0, -kFreqScaleHeight);
  return area;
}

void TMMSpectrum::UpdateArea() {
  const QRect area = DrawingArea();
  // Keeps the renderer's frame size equal to the drawing area, then redraws.
  SetArea(area.width(), area.height());
  Invalidate();
}

void TMMSpectrum::SetDrawAmpScale(bool Value) {
  FDrawAmpScale = Value;
  UpdateArea();
}

void TMMSpectrum::SetDrawFreqScale(bool Value) {
  FDrawFreqScale = Value;
  UpdateArea();
}

void TMMSpectrum::resizeEvent(QResizeEvent*) { UpdateArea(); }

void TMMSpectrum::showEvent(QShowEvent*) {
  FShowing = true;
  Invalidate();
}

void TMMSpectrum::hideEvent(QHideEvent*) { FShowing = false; }

void TMMSpectrum::Present() {
  {
    std::lock_guard<std::mutex> guard(FShowLock);
    // FShown is reallocated only when the frame's size changes. The copy happens under the lock so
    // paintEvent never reads a half-written frame, and the label travels with its frame.
    if (FShown.size() != FFrame.size()) FShown = QImage(FFrame.size(), FFrame.format());
    std::memcpy(FShown.bits(), FFrame.constBits(), static_cast<size_t>(FFrame.sizeInBytes()));
    FShownLabel = FPeakLabel;
  }
  ++FPresented;
  // One repaint request in flight is enough: it shows whatever frame is newest by then. The
  // request is Qt's own slot by name, so nothing made on this thread is handed to the main one.
  if (!FUpdatePending.exchange(true)) QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void TMMSpectrum::Invalidate() {
  // Draws at once on the widget's thread; from any other thread the draw is queued there.
  if (OnGuiThread(this)) {
    DrawSpectrum(true);
    return;
  }
  QMetaObject::invokeMethod(this, [this] { DrawSpectrum(true); }, Qt::QueuedConnection);
}

QImage TMMSpectrum::ShownFrame() {
  std::lock_guard<std::mutex> guard(FShowLock);
  return FShown.copy();
}

void TMMSpectrum::paintEvent(QPaintEvent*) {
  // Cleared first, so a Present arriving during this paint queues another update instead of being
  // lost.
  FUpdatePending = false;
  QImage frame;
  TPeakLabel label;
  {
    std::lock_guard<std::mutex> guard(FShowLock);
    // The frame is copied under the lock and drawn after release, so Present is not held up by
    // painting.
    frame = FShown.copy();
    label = FShownLabel;
  }
  QPainter painter(this);
  if (FDrawAmpScale || FDrawFreqScale) PaintScales(painter);
  const QRect area = DrawingArea();
  if (!frame.isNull()) painter.drawImage(area.topLeft(), frame);
  // Info text and peak label are positioned in drawing-area coordinates from here on.
  painter.translate(area.topLeft());
  if (FInfoShown)
    PaintInfo(painter);
  else
    PaintPeakLabel(painter, label);
}

void TMMSpectrum::mousePressEvent(QMouseEvent* Event) {
  if (!FShowInfo || !Enabled()) return;
  FInfoShown = true;
  // Stored relative to the drawing area, the coordinates GetFrequency and GetAmplitude are asked
  // with.
  FInfoPoint = Event->position().toPoint() - DrawingArea().topLeft();
  update();
}

void TMMSpectrum::mouseMoveEvent(QMouseEvent* Event) {
  if (!FInfoShown) return;
  FInfoPoint = Event->position().toPoint() - DrawingArea().topLeft();
  update();
}

void TMMSpectrum::mouseReleaseEvent(QMouseEvent*) {
  if (FInfoShown) ResetData();
}

void TMMSpectrum::EndInfo() {
  // The exchange makes a repeated call a no-op; the update is queued, so this can run off the
  // widget's thread.
  if (!FInfoShown.exchange(false)) return;
  QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void TMMSpectrum::PaintInfo(QPainter& Painter) {
  const float freq = GetFrequency(FInfoPoint.x(), FInfoPoint.y());
  const float amp = GetAmplitude(FInfoPoint.x(), FInfoPoint.y());
  // Amplitude is in dB when LogAmp is on, otherwise a plain value with three decimals.
  const QString text = QString::asprintf("%.1f Hz", double(freq)) + "\n" +
                       (LogAmp() ? QString::asprintf("%.1f dB", double(amp)) : QString::asprintf("%.3f", double(amp)));
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  font.setBold(true);
  Painter.setFont(font);
  Painter.setPen(QColor(ColorToRgb(INFOCOLOR)));
  Painter.drawText(QRect(2, 2, AreaWidth() - 4, AreaHeight() - 4), Qt::AlignLeft | Qt::AlignTop, text);
}

void TMMSpectrum::PaintScales(QPainter& Painter) {
  const QRect area = DrawingArea();
  // The whole widget is filled with the background, and the frame line sits one pixel outside the
  // area's top-left.
  Painter.fillRect(rect(), QColor(ColorToRgb(Color())));
  Painter.setPen(QColor(ColorToRgb(FScaleLineColor)));
  Painter.drawRect(area.adjusted(-1, -1, 0, 0));
  // The unit labels go in the corner cells, which exist only when both scales are shown.
  if (!(FDrawAmpScale && FDrawFreqScale)) return;
  QFont font("ARIAL");
  font.setPointSize(SCALEFONTSIZE);
  Painter.setFont(font);
  Painter.setPen(QColor(ColorToRgb(FScaleTextColor)));
  const QRect corner(0, area.bottom() + 1, kAmpScaleWidth, kFreqScaleHeight);
  Painter.drawText(corner, Qt::AlignCenter, LogAmp() ? "db" : "V");
  Painter.drawText(corner.translated(area.right() + 1, 0), Qt::AlignCenter, "Hz");
}

void TMMSpectrum::PaintPeakLabel(QPainter& Painter, const TPeakLabel& Label) {
  if (!Label.Show) return;
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  font.setBold(true);
  Painter.setFont(font);
  Painter.setPen(QColor(ColorToRgb(INFOCOLOR)));
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(Label.Text);
  // Clamped to keep the text inside the area: a 40-pixel label at column 120 in a 130-wide area
  // starts at 90.
  const int x = std::max(0, std::min(Label.Column, AreaWidth() - width));
  // Sits just above the peak's height, but never above the area's top.
  const int top = std::max(0, AreaHeight() - Label.Height - metrics.height());
  Painter.drawText(x, top + metrics.ascent(), Label.Text);
}

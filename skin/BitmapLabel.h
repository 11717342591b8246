/*
 * The label's properties and its scroll state sit here, while the setters and the timer tick keep
 * FNumChars, the widget width and FCurrentStep in step with each other. BoundsChanged routes every
 * resize back into AdjustSize, and FAdjusting lets the label's own resizes skip that path.
 */
#pragma once
// Text written in the skin's bitmap font, optionally scrolling one character per timer step.
#include <QString>
#include <QTimer>

#include "skin/BitmapListControl.h"

// sdLeft raises the current step, so the text moves left; sdRight lowers it.
enum TMMScrollDirection { sdLeft, sdRight };

class TMMBitmapLabel : public TMMCustomBitmapListControl {
 public:
  explicit TMMBitmapLabel(QWidget* Parent = nullptr);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  int NumChars() const { return FNumChars; }
  void SetNumChars(int Value);
  int CharSpace() const { return FCharSpace; }
  void SetCharSpace(int Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

  int ScrollSpeed() const { return FScrollSpeed; }
  void SetScrollSpeed(int Value);
  int StartStep() const { return FStartStep; }
  void SetStartStep(int Value);
  int CurrentStep() const { return FCurrentStep; }
  void SetCurrentStep(int Value);
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TMMScrollDirection ScrollDirection() const { return FScrollDirection; }
  // Only stores the direction; the next tick uses it.
  void SetScrollDirection(TMMScrollDirection Value) { FScrollDirection = Value; }
  bool Scrolling() const { return FTimer.isActive(); }

  int CellWidth() const;
  int CellHeight() const;

  void Start();
  void Stop();
  void Loaded() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnBegin;
  TNotifyEvent OnStep;
  TNotifyEvent OnEnd;

 protected:
  void BitmapChanged() override;
  void paintEvent(QPaintEvent* Event) override;
  void BoundsChanged() override { AdjustSize(); }

 private:
  void AdjustSize();
  void SetWidthFromChars();
  void DrawLabel(QPainter& Painter);
  void TimerTick();
  // Counted in QString units, the same units that mid and the step use.
  int CaptionLength() const { return static_cast<int>(FCaption.size()); }

  QString FCaption;
  int FNumChars = 11;
  int FCharSpace = 0;
  bool FAutoSize = true;
  TColor FColor = clBlack;
  int FScrollSpeed = 100;
  int FStartStep = 0;
  int FCurrentStep = 0;
  bool FAutoScroll = false;
  TMMScrollDirection FScrollDirection = sdLeft;
  // Held by value, so the timer stops with the label.
  QTimer FTimer;
  bool FAdjusting = false;
};

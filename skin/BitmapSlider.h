/*
 * Exposes the slider as get/set pairs over private fields. Setters that change the picture
 * repaint, and setters that change the value mapping keep Position. The mouse handlers share the
 * drag state kept at the end of the class. FRaw is the only stored value; Position and ThumbRect
 * are both derived from it.
 */
#pragma once
// A track bitmap with a draggable thumb, linear or logarithmic. Changes of the value, dragging and
// the end of dragging are told apart: OnChange for every change, OnTrack only for the mouse, and
// OnTrackEnd once when a tracked mouse gesture ends.
#include <QCursor>
#include <QRect>
#include <functional>

#include "skin/BitmapListControl.h"

enum TMMOrientation { orVertical, orHorizontal };

class TMMBitmapSlider : public TMMCustomBitmapListControl {
 public:
  using TGetIndexEvent = std::function<void(TComponent* Sender, int& Index)>;

  explicit TMMBitmapSlider(QWidget* Parent = nullptr);

  int BitmapThumbIndex() const { return FBitmapThumbIndex; }
  void SetBitmapThumbIndex(int Value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  int NumThumbGlyphs() const { return FNumThumbGlyphs; }
  void SetNumThumbGlyphs(int Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool HandCursor() const { return FHandCursor; }
  // While dragging, a set HandCursor takes precedence over ThumbCursor.
  void SetHandCursor(bool Value) { FHandCursor = Value; }
  Qt::CursorShape ThumbCursor() const { return FThumbCursor; }
  void SetThumbCursor(Qt::CursorShape Value) { FThumbCursor = Value; }
  int MinValue() const { return FMinValue; }
  // Both single-bound setters go through SetMinMax, so the one-step rule and the kept position
  // apply to them too.
  void SetMinValue(int Value) { SetMinMax(Value, FMaxValue); }
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int Value) { SetMinMax(FMinValue, Value); }
  void SetMinMax(int Min, int Max);
  int LineSize() const { return FLineSize; }
  void SetLineSize(int Value) { FLineSize = Value; }
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value) { FPageSize = Value; }
  TMMOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TMMOrientation Value);
  // Position is what callers set and read. RawPosition is the linear thumb place, and it differs
  // from Position only in logarithmic mode.
  int Position() const;
  void SetPosition(int Value);
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  int Sensitivity() const { return FSensitivity; }
  // Clamped to -96..-10: how many decibels below the top the bottom of a logarithmic scale lies.
  void SetSensitivity(int Value);
  int Margin() const { return FMargin; }
  // Clamped to 0..25 pixels kept free at each end of the track.
  void SetMargin(int Value);

  int RawPosition() const { return FRaw; }
  bool Dragging() const { return FDragging; }
  QRect ThumbRect() const;
  void Loaded() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnTrack;
  TNotifyEvent OnTrackEnd;
  // Handlers receive the index the slider would use and may overwrite it; paintEvent clamps the
  // result to the strip.
  TGetIndexEvent OnGetGlyphIndex;
  TGetIndexEvent OnGetThumbGlyphIndex;

 protected:
  void BitmapChanged() override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  const TBitmap* ThumbBitmap() const;
  int ThumbWidth() const;
  int ThumbHeight() const;
  int FreeLength() const;
  void SetRaw(int Value);
  void Track();
  void ApplyPosition(int OldPosition);
  int PointToValue(const QPoint& Where) const;

  // At -1 no thumb is drawn, and the thumb measures 0 by 0.
  int FBitmapThumbIndex = -1;
  int FNumGlyphs = 1;
  int FNumThumbGlyphs = 1;
  bool FAutoSize = false;
  bool FHandCursor = false;
  Qt::CursorShape FThumbCursor = Qt::ArrowCursor;
  int FMinValue = 0;
  int FMaxValue = 10;
  int FLineSize = 1;
  int FPageSize = 5;
  TMMOrientation FOrientation = orHorizontal;
  bool FLogarithmic = false;
  int FSensitivity = -24;
  int FMargin = 2;

  // Kept within MinValue..MaxValue by SetRaw.
  int FRaw = 0;
  bool FDragging = false;
  // Pointer coordinate along the track, and FRaw, at the press that started a drag.
  int FPressCoord = 0;
  int FPressRaw = 0;
  // Set by each jump or changing drag step, and cleared when the left-button release fires
  // OnTrackEnd.
  bool FTracked = false;
  QCursor FSavedCursor;
};

// A slider drawn from a track strip and a thumb strip of List, placed and ranged in one call.
TMMBitmapSlider* CreateBitmapSlider(QWidget* Parent, TMMBitmapList* List, int Track, int Thumb, QRect Where,
                                    TMMOrientation Orientation, int Min, int Max, int Position);


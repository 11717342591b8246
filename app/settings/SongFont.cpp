#include "app/settings/SongFont.h"

#include <QApplication>
#include <QFontDatabase>

QFont ToQFont(const TSongFont& Font) {
  QFont font = QApplication::font();
  const QString family = QString::fromStdString(Font.Name);
  if (QFontDatabase::hasFamily(family)) font.setFamily(family);
  font.setPointSize(Font.Size > 0 ? Font.Size : 8);
  font.setFixedPitch(Font.Pitch == 1);
  return font;
}

TSongFont FromQFont(const QFont& Font, int Color) {
  TSongFont song;
  song.Color = Color;
  song.Name = Font.family().toStdString();
  song.Size = Font.pointSize() > 0 ? Font.pointSize() : song.Size;
  song.Height = -(song.Size * 96 + 36) / 72;  // at 96 dots per inch, as the height is kept
  song.Pitch = Font.fixedPitch() ? 1 : 0;
  return song;
}

void ApplySongFont(QWidget& Control, const QFont& Chosen) {
  QFont font = Control.font();
  // The family goes on as chosen: the dialog offers installed families and generic names such as
  // "Monospace", which the system resolves itself.
  font.setFamily(Chosen.family());
  // A font given in pixels has no point size; its height is taken as it is.
  if (Chosen.pointSizeF() > 0)
    font.setPointSizeF(Chosen.pointSizeF());
  else if (Chosen.pixelSize() > 0)
    font.setPixelSize(Chosen.pixelSize());
  font.setFixedPitch(Chosen.fixedPitch());
  Control.setFont(font);
}

#pragma once
// The song font as a Qt font and back, and how a chosen font reaches the controls that show songs.
#include <QFont>
#include <QWidget>

#include "app/settings/FontSettings.h"

// A family the system lacks gives the application's default family, at the stored size.
QFont ToQFont(const TSongFont& Font);
TSongFont FromQFont(const QFont& Font, int Color);
// Family, size and pitch of Chosen on Control's font; its weight, slant and colour stay its own.
void ApplySongFont(QWidget& Control, const QFont& Chosen);

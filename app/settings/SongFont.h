#pragma once
// The song font as a Qt font and back.
#include <QFont>

#include "app/settings/FontSettings.h"

// A family the system lacks gives the application's default family, at the stored size.
QFont ToQFont(const TSongFont& Font);
TSongFont FromQFont(const QFont& Font, int Color);

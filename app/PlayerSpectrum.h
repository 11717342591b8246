#pragma once
// The player's spectrum display with its stored settings. Kept apart from the window code: the
// display's colour names and the skin's cannot meet in one unit.
#include <QWidget>

class TMMDisplayFeed;

// Feed is the display as the connector sees it.
QWidget* CreatePlayerSpectrum(QWidget* Parent, TMMDisplayFeed*& Feed);
// One of the six looks of the display's menu, by its stored value.
void SetPlayerSpectrumStyle(QWidget* Spectrum, int Style);
// The look the display shows now: its kind's ordinal, and whether it decays step by step.
int PlayerSpectrumKind(QWidget* Spectrum);
bool PlayerSpectrumStepUp(QWidget* Spectrum);
// The frequency of the strongest column the display shows, in Hz.
float PlayerSpectrumPeakFrequency(QWidget* Spectrum);

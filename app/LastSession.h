#pragma once
// Starting where the user left off: the playlist of the last run (the settings file's "File"
// section), its repeat state and the places of the windows.
#include <string>
#include <vector>

class QWidget;
class TPlayList;

// The items of the last run's playlist, in order; empty when there are none or the folder is
// unknown. Items the section names but does not hold are left out.
std::vector<std::string> LastRunItems(const std::string& Folder);

// Puts both windows where they stood (back on the screen, should theirs have gone), or on the very
// first start where the playlist window does not cover the player; takes the repeat state back,
// and with WithList the playlist too. Before either window is shown.
void RestoreLastSession(QWidget& Player, TPlayList& PlayList, const std::string& Folder, bool WithList);
// At the end of the run.
void RememberWindowPlaces(const QWidget& Player, const QWidget& PlayList, const std::string& Folder);

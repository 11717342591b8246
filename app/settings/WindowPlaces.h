#pragma once
// Where the player window and the playlist window stood at the end of the last run (section
// "Window" of "player.ini"), and where they go on the very first start.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

struct TWindowPlaces {
  std::optional<QPoint> Player;
  std::optional<QPoint> PlayList;
};

// Nothing for a window the file does not place (or when the folder is unknown).
TWindowPlaces LoadWindowPlaces(const std::string& Folder);
// False, leaving the file as it was, when it cannot be written.
bool SaveWindowPlaces(const std::string& Folder, QPoint Player, QPoint PlayList);

// The first start: the player in the middle of the screen with the playlist window under it
// (or above, right or left of it). Where the list does not fit there, both move together into
// the middle, one above the other or side by side. Only when neither fits does the playlist
// window cover part of the player.
TWindowPlaces FirstPlaces(QSize Player, QSize PlayList, QRect Screen);

// A window placed on a screen that has since become smaller or gone is moved back onto Screen,
// as little as needed (its top left corner first when it is larger than the screen).
QPoint KeepOnScreen(QPoint At, QSize Size, QRect Screen);

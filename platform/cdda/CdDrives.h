#pragma once
// The drives the CD access library offers: the machine's CD devices first, then the disc
// images named in TARQ_CD_IMAGES (colon-separated) and in the "CD" section of player.ini
// (Image1, Image2, ...), lettered from D in that order.
#include <string>
#include <vector>

struct TCdioLibrary;

struct TCdDrive {
  std::string Name;
  char Letter = 0;
  bool IsImage = false;
  std::string Path;  // device node or image file
};

std::vector<TCdDrive> EnumerateCdDrives(const TCdioLibrary& Library);

// The disc images configured for this process, in drive order.
std::vector<std::string> ConfiguredCdImages();

// The player's settings file (read only here): TARQ_PLAYER_HOME, else the user's
// configuration folder.
std::string PlayerIniPath();

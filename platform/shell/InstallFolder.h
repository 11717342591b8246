#pragma once
// The folder the player keeps its settings, message texts and pictures in.
#include <string>

// TARQ_PLAYER_HOME when set, else $XDG_CONFIG_HOME/tarq-player, else ~/.config/tarq-player.
// The folder is created when missing. Empty when no folder can be had: the callers then skip
// whatever needs it. No trailing '/'; file names are appended with a leading '/'.
std::string GetInstallFolder();

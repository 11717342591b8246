#pragma once
// CD tracks in a playlist carry the names the CD file system gives audio tracks:
// drive letter, ":\", "Track", one or two digits, ".cda" (as in D:\Track03.cda).
#include <cstdint>
#include <string>

// The item names a CD track: its text contains ".cda" (lower case).
bool IsCDItemText(const std::string& Item);
// The first character in upper case.
char CDItemDrive(const std::string& Item);
// The track number: characters 9 and 10 when the 10th is a digit, else character 9 alone.
// Names of another shape give a wrong number, or 0 when there is no digit where one belongs.
int CDItemTrackNumber(const std::string& Item);
inline int CDItemTrackIndex(const std::string& Item) { return CDItemTrackNumber(Item) - 1; }
// The name of track Number (1-based) on a drive, with two digits: D:\Track03.cda.
std::string CDItemName(char Drive, int Number);

// A track length as packed MSF (minutes in the lowest byte, then seconds, then frames) in
// milliseconds. The frames left over after whole seconds are added as a plain count, not scaled:
// the position display has always shown CD lengths that way.
int64_t CDTrackLengthMs(uint32_t PackedMsf);

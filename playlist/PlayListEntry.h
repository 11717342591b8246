#pragma once
// What a playlist file says about one of its songs, in the form the player's list keeps.
#include <string>
#include <vector>

constexpr int UnknownLength = -1;

struct TPlayListEntry {
  // An absolute path, a path as the list gave it when it cannot be made absolute (a Windows
  // drive path, a CD track name), a URL other than file://, or a cue sheet track item.
  std::string Location;
  std::string Title;                   // empty when the list gives none
  std::string Artist;                  // empty when the list gives none
  int LengthSeconds = UnknownLength;
};

struct TPlayListRead {
  bool Ok = false;                     // false: Error says why and Entries is empty
  std::string Error;
  std::vector<TPlayListEntry> Entries;
};

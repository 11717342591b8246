/*
 * Collects the songs below a folder by a depth-first walk, sorting each folder's entries with the
 * natural comparison defined here. TFolderWalk keeps the folders on the current path by device and
 * inode, so a link back up ends the descent, and it appends song paths in the order they are
 * found.
 */
#include "control/FolderSongs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "control/MediaKind.h"

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Compares the digit runs starting at the two positions by value; advances past them.
int CompareNumbers(std::string_view Left, size_t& I, std::string_view Right, size_t& J) {
  while (I < Left.size() && Left[I] == '0') ++I;
  while (J < Right.size() && Right[J] == '0') ++J;
  // Leading zeros are skipped, so the shorter run is the smaller number: "007" against "10"
  // compares "7" with "10" and gives -1. Equal values such as "07" and "7" give 0.
  const size_t leftStart = I, rightStart = J;
  while (I < Left.size() && IsDigit(Left[I])) ++I;
  while (J < Right.size() && IsDigit(Right[J])) ++J;
  const size_t leftLength = I - leftStart, rightLength = J - rightStart;
  if (leftLength != rightLength) return leftLength < rightLength ? -1 : 1;
  // The runs have the same length here, so text order is value order.
  const int order = Left.substr(leftStart, leftLength).compare(Right.substr(rightStart, rightLength));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int NaturalCompare(std::string_view Left, std::string_view Right) {
  size_t i = 0, j = 0;
  while (i < Left.size() && j < Right.size()) {
    if (IsDigit(Left[i]) && IsDigit(Right[j])) {
      if (const int order = CompareNumbers(Left, i, Right, j); order != 0) return order;
      continue;
    }
    const int a = std::tolower(static_cast<unsigned char>(Left[i]));
    const int b = std::tolower(static_cast<unsigned char>(Right[j]));
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  // The name with characters left over comes later, so "track" sorts before "track2".
  if (i < Left.size()) return 1;
  if (j < Right.size()) return -1;
  return 0;
}

using TFolderId = std::pair<dev_t, ino_t>;

class TFolderWalk {
 public:
  std::vector<std::string> Songs;

  void Walk(const std::string& Folder) {
    struct stat info{};
    // stat follows symbolic links, so a link to a folder is walked like the folder itself.
    if (::stat(Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    const TFolderId id{info.st_dev, info.st_ino};
    // Insertion fails when this folder is already on the way down. Erasing it at the end lets
    // another branch reach it again.
    if (!FOnTheWay.insert(id).second) return;
    for (const std::string& name : SortedEntries(Folder)) {
      const std::string path = Folder + (Folder.back() == '/' ? "" : "/") + name;
      if (IsFolder(path)) Walk(path);
      else if (IsFileSongKind(GetMediaKind(name)) && GetMediaKind(name) != mkCueTrack) Songs.push_back(path);
    }
    FOnTheWay.erase(id);
  }

 private:
  static std::vector<std::string> SortedEntries(const std::string& Folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(Folder.c_str());
    if (dir == nullptr) return names;
    // A leading '.' skips hidden entries as well as "." and "..".
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
  }

  std::set<TFolderId> FOnTheWay;
};

}  // namespace

bool NaturalLess(std::string_view Left, std::string_view Right) {
  const int order = NaturalCompare(Left, Right);
  // Names that are equal under the comparison, such as "A" and "a" or "07" and "7", fall back to
  // byte order.
  return order != 0 ? order < 0 : Left < Right;
}

bool IsFolder(const std::string& Name) {
  struct stat info{};
  return !Name.empty() && ::stat(Name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> SongsInFolder(const std::string& Folder) {
  TFolderWalk walk;
  walk.Walk(Folder);
  return std::move(walk.Songs);
}

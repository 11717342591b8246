#pragma once
// What a playlist row shows of its song beyond the file name: artist and title from the tags
// (a cue sheet track's TITLE and PERFORMER), and the length. Read lazily, a few items at a time,
// so a long list opens at once and fills in as it goes.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct TItemDetails {
  std::string Artist;
  std::string Title;
  std::optional<int64_t> LengthMs;
};

using TItemDetailsReader = std::function<TItemDetails(const std::string& Item)>;

// "Artist – Title" where there is a title (the title alone without an artist), else the file
// name part of the item.
std::string RowCaption(const std::string& Item, const TItemDetails* Details);

// A cue sheet track's TITLE and PERFORMER and its length; for another item nothing.
std::optional<TItemDetails> ReadCueItemDetails(const std::string& Item);

// The sum of the lengths and whether every one of them was known.
struct TTotalLength {
  int64_t Ms = 0;
  bool Complete = true;
};

class TItemDetailsCache {
 public:
  explicit TItemDetailsCache(TItemDetailsReader Reader) : FReader(std::move(Reader)) {}
  // The details read so far; nullptr (and the item queued) when not yet read.
  const TItemDetails* Find(const std::string& Item);
  // Reads up to Count queued items; true when any remain.
  bool ReadSome(int Count);
  bool Pending() const { return !FQueue.empty(); }
  TTotalLength Total(const std::vector<std::string>& Items);

 private:
  TItemDetailsReader FReader;
  std::unordered_map<std::string, TItemDetails> FRead;
  std::unordered_map<std::string, bool> FQueued;
  std::deque<std::string> FQueue;
};

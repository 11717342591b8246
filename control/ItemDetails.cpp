/*
 * Builds row captions and caches item details. Find gives the details read so far or queues the
 * item, and ReadSome drains the queue through the reader. Total sums lengths through Find, so
 * items not yet read are queued and leave the total incomplete.
 */
#include "control/ItemDetails.h"

#include "control/MediaKind.h"
#include "control/SongLength.h"
#include "playlist/CueItem.h"

std::string RowCaption(const std::string& Item, const TItemDetails* Details) {
  if (Details == nullptr || Details->Title.empty()) return std::string(FileNamePart(Item));
  if (Details->Artist.empty()) return Details->Title;
  return Details->Artist + " \u2013 " + Details->Title;
}

std::optional<TItemDetails> ReadCueItemDetails(const std::string& Item) {
  if (!ParseCueItemName(Item)) return std::nullopt;
  TItemDetails Details;
  // When the cue item cannot be resolved, artist and title stay empty and the length is still
  // looked up.
  const TCueItemResult Cue = ResolveCueItem(Item);
  if (Cue.Ok) {
    Details.Title = Cue.Range.Title;
    Details.Artist = Cue.Range.Performer;
  }
  Details.LengthMs = SongLengthMs(Item);
  return Details;
}

const TItemDetails* TItemDetailsCache::Find(const std::string& Item) {
  if (const auto Read = FRead.find(Item); Read != FRead.end()) return &Read->second;
  // The queued map keeps an item in the queue only once, however often it is looked up.
  if (FQueued.emplace(Item, true).second) FQueue.push_back(Item);
  return nullptr;
}

bool TItemDetailsCache::ReadSome(int Count) {
  for (int i = 0; i < Count && !FQueue.empty(); ++i) {
    const std::string Item = std::move(FQueue.front());
    FQueue.pop_front();
    FQueued.erase(Item);
    FRead[Item] = FReader(Item);
  }
  return !FQueue.empty();
}

TTotalLength TItemDetailsCache::Total(const std::vector<std::string>& Items) {
  TTotalLength Sum;
  for (const std::string& Item : Items) {
    const TItemDetails* Details = Find(Item);
    if (Details != nullptr && Details->LengthMs)
      Sum.Ms += *Details->LengthMs;
    else
      Sum.Complete = false;
  }
  return Sum;
}

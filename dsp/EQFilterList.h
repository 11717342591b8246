#pragma once
// The equalizer's bands in order. The list owns them and reports band and list changes to
// its owner, except between BeginUpdate and the matching EndUpdate, which reports once.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/EQFilter.h"

class TMMEQFilterList {
 public:
  TMMEQFilterList() = default;
  TMMEQFilterList(const TMMEQFilterList&) = delete;
  TMMEQFilterList& operator=(const TMMEQFilterList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TMMEQFilter* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TMMEQFilter* operator[](int32_t Index) const { return Items(Index); }

  // Takes ownership and hooks the band's change callback.
  int32_t Add(std::unique_ptr<TMMEQFilter> Filter);
  TMMEQFilter* Add(float f1, float f2, float Gain);
  void Delete(int32_t Index);
  void Clear();
  // Copies of Source's bands (none: an empty list), reported as one list change.
  void Assign(const TMMEQFilterList* Source);

  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  bool Updating() const { return FUpdating > 0; }

  std::function<void(TMMEQFilter* Band)> OnFilterChanged;
  std::function<void()> OnListChanged;

 private:
  void ListChanged();

  std::vector<std::unique_ptr<TMMEQFilter>> FItems;
  int32_t FUpdating = 0;
};

/*
 * Owns the bands and wraps each band's callback so band edits reach OnFilterChanged and structural
 * edits reach OnListChanged, both held back while an update is open.
 */
#include "dsp/EQFilterList.h"

int32_t TMMEQFilterList::Add(std::unique_ptr<TMMEQFilter> Filter) {
  Filter->SetOnChange([this](TMMEQFilter* Band) {
    // Updating is checked when the band changes, so band edits during an update are dropped, not
    // reported later.
    if (!Updating() && OnFilterChanged) OnFilterChanged(Band);
  });
  FItems.push_back(std::move(Filter));
  ListChanged();
  return Count() - 1;
}

TMMEQFilter* TMMEQFilterList::Add(float f1, float f2, float Gain) {
  return Items(Add(std::make_unique<TMMEQFilter>(f1, f2, Gain)));
}

void TMMEQFilterList::Delete(int32_t Index) {
  FItems.erase(FItems.begin() + Index);
  ListChanged();
}

void TMMEQFilterList::Clear() {
  FItems.clear();
  ListChanged();
}

void TMMEQFilterList::Assign(const TMMEQFilterList* Source) {
  // Assigning a list to itself would clear its bands before copying them, so it returns early.
  if (Source == this) return;
  BeginUpdate();
  FItems.clear();
  if (Source != nullptr) {
    for (int32_t i = 0; i < Source->Count(); ++i) {
      auto copy = std::make_unique<TMMEQFilter>();
      copy->Assign(*Source->Items(i));
      Add(std::move(copy));
    }
  }
  EndUpdate();
}

void TMMEQFilterList::EndUpdate() {
  // EndUpdate at a count of zero does nothing; only the outermost one reports the list change.
  if (FUpdating > 0 && --FUpdating == 0) ListChanged();
}

void TMMEQFilterList::ListChanged() {
  if (!Updating() && OnListChanged) OnListChanged();
}

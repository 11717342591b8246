#pragma once
// The skin: an ordered list of owned bitmaps, selected by index by every list-drawn control, with
// observers that hear of every change outside an update bracket, and the "MBML" stream form.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "skin/Bitmap.h"

class TMMBitmapList;

// An observer registered with a list: told of content changes and of the list's destruction.
struct TMMBitmapListObserver {
  void* Data = nullptr;
  std::function<void(TMMBitmapList* List, void* Data)> OnNotify;
  std::function<void(TMMBitmapList* List, void* Data)> OnListDestroyed;
};

class TMMBitmapList : public TComponent {
 public:
  explicit TMMBitmapList(TComponent* AOwner = nullptr);
  ~TMMBitmapList() override;

  int Add(const TBitmap& Bitmap);
  void Insert(int Index, const TBitmap& Bitmap);
  void AddList(const TMMBitmapList& List);
  void AddFromFile(const QString& FileName);
  void ExtractToFile(int Index, const QString& FileName) const;
  void Clear();
  int Remove(const TBitmap* Bitmap);
  void Delete(int Index);
  TBitmap* First() const { return Get(0); }
  TBitmap* Last() const { return Get(Count() - 1); }
  TBitmap* Get(int Index) const;
  // Replaces the entry with the given bitmap itself; the list owns it from now on.
  void Put(int Index, std::unique_ptr<TBitmap> Bitmap);
  int IndexOf(const TBitmap* Bitmap) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  void Assign(const TMMBitmapList& Source);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  void AddObserver(TMMBitmapListObserver* Observer);
  void RemoveObserver(TMMBitmapListObserver* Observer);

  void LoadFromStream(QIODevice& Stream);
  void SaveToStream(QIODevice& Stream) const;
  void LoadFromBytes(const QByteArray& Bytes);
  QByteArray SaveToBytes() const;
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName) const;
  void AddListFromFile(const QString& FileName);

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void Changing();
  void Changed();

 private:
  void CheckIndex(int Index, int Limit) const;
  void Wire(TBitmap& Bitmap);
  void LoadEntries(QIODevice& Stream);

  std::vector<std::unique_ptr<TBitmap>> FItems;
  std::vector<TMMBitmapListObserver*> FObservers;
  int FUpdateCount = 0;
};

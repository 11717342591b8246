#pragma once
// The playlist window's own CD reader: the CD reader component, separate from the player's,
// answering only what the playlist asks (drive, table of contents, track lengths).
#include <memory>

#include "app/PlayListPeers.h"
#include "sources/CDReader.h"

class TPlayListCDReader : public IPlayListCDReader {
 public:
  // Throws EMMCDDAError when the CD access library cannot be loaded.
  TPlayListCDReader();

  std::string DriveLetter() const override { return FReader.DriveLetter(); }
  int DeviceID() const override { return FReader.DeviceID(); }
  // A number that names no drive leaves the reader on no drive.
  void SetDeviceID(int Value) override;
  // A drive without a disc, or one that fails, gives false.
  bool ReadTOC() override;
  int TrackCount() const override { return FReader.TrackCount(); }
  uint32_t TrackLength(int Index) const override { return FReader.Track(Index).Length; }

 private:
  TMMCDReader FReader;
};

// The reader for a playlist window; nothing (the window then has no drive) when the CD access
// library cannot be loaded.
std::unique_ptr<IPlayListCDReader> MakePlayListCDReader();

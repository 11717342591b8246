/*
 * Adapts the CD reader component to the playlist's reader interface, turning its errors into
 * fallbacks instead of exceptions.
 */
#include "app/PlayListCDReader.h"

#include "engine/Errors.h"

TPlayListCDReader::TPlayListCDReader() {
  FReader.BeginLoading();
  FReader.SetBlockCount(64);
  FReader.SetCopyMode(cmBurst);
  FReader.SetDeviceID(0);
  FReader.Loaded();
}

void TPlayListCDReader::SetDeviceID(int Value) {
  try {
    FReader.SetDeviceID(Value);
  } catch (const EMMError&) {
    // When the requested device fails, -1 is set instead; if that also fails, the error is
    // swallowed and the reader keeps whatever device it had.
    try {
      FReader.SetDeviceID(-1);
    } catch (const EMMError&) {
    }
  }
}

bool TPlayListCDReader::ReadTOC() {
  try {
    return FReader.ReadTOC();
  } catch (const EMMError&) {
    return false;
  }
}

std::unique_ptr<IPlayListCDReader> MakePlayListCDReader() {
  try {
    return std::make_unique<TPlayListCDReader>();
  } catch (const EMMError&) {
    return nullptr;
  }
}

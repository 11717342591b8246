/*
 * Maps the library's text numbers to fixed English messages. A table is built once on first use,
 * and LoadResStr looks a number up in it, returning a copy of the text or an empty string.
 */
#include "engine/LibraryTexts.h"

#include <map>

namespace {

// A function-local static is built on the first call, and C++11 makes that first build
// thread-safe; later calls return the same map.
const std::map<int, const char*>& Table() {
  // The keys are the TLibraryText values themselves, without the 28000 base. The texts are
  // returned as stored, so the %s in the info-chunk message comes back unfilled.
  static const std::map<int, const char*> table = {
      {txtUnknown, "Unknown"},
      {txtUnableToLoad, "Unable to load"},
      {txtPropertyWhileOpen, "Change to property while device was open"},
      {txtInvalidDeviceID, "Invalid DeviceID"},
      {txtInvalidWaveFormat, "Invalid WaveFormat"},
      {txtNotAMemoryWave, "This is not a MemoryWave"},
      {txtAllocHeader, "Unable to allocate memory for wave header"},
      {txtFreeHeader, "Unable to free header memory"},
      {txtCantPlayFormat, "The actual device can''t play this format"},
      {txtUnableToStart, "Unable to start device"},
      {txtErrorFilling, "Error filling wave buffer"},
      {txtErrorOutOfRange, "Specified error number is out of range (unknown error)"},
      {txtCreateThread, "Could not create thread"},
      {txtInvalidWaveFormatOpen, "Invalid wave format"},
      {txtErrorReadingWave, "Error reading wave file"},
      {txtCantWriteMemoryWave, "Can't write to MemoryWave"},
      {txtInfoChunkNotFound, "InfoChunk %s not found"},
      {txtInvalidWaveFile, "Invalid wave file..."},
      {txtInvalidParam, "Invalid param passed!"},
      {txtUnableToImport, "Unable to import wave file"},
      {txtImportAborted, "Import aborted"},
      {txtUnableToSetupIO, "Unable to setup file IO buffer"},
      {txtUnableToOpenWave, "Unable to open wave file"},
      {txtUnableToCreateWave, "Unable to create wave file"},
      {txtUnableToSaveWave, "Unable to save wave file"},
      {txtSavingAborted, "Saving was aborted"},
      {txtUnableToConvertWave, "Unable to convert wave file"},
      {txtConversionAborted, "Conversion aborted"},
      {txtNotValidForConversion, "This wave file is not valid for conversion"},
      {txtErrorSeeking, "Error seeking file position"},
      {txtNoWaveOutDevice, "No wave audio playing device found"},
      {txtUnableToOpenDevice, "Unable to open device"},
      {txtUnableToCloseDevice, "Unable to close device"},
  };
  return table;
}

}  // namespace

std::string LoadResStr(int n) {
  const auto& table = Table();
  // For a number the map lacks, find returns end: LoadResStr(7) yields an empty string, while
  // LoadResStr(txtUnknown), which is 6, yields "Unknown".
  const auto it = table.find(n);
  return it == table.end() ? std::string() : std::string(it->second);
}

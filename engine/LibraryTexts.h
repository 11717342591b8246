#pragma once
// The library's numbered texts (resource numbers 28000 + n).
#include <string>

constexpr int kLibraryTextBase = 28000;

// Text number 28000 + n; an empty text for a number the table does not hold.
std::string LoadResStr(int n);

// Named numbers for the texts used from more than one place.
enum TLibraryText {
  txtUnknown = 6,
  txtUnableToLoad = 40,
  txtPropertyWhileOpen = 60,
  txtInvalidDeviceID = 61,
  txtInvalidWaveFormat = 62,
  txtNotAMemoryWave = 63,
  txtAllocHeader = 64,
  txtFreeHeader = 65,
  txtCantPlayFormat = 70,
  txtUnableToStart = 80,
  txtErrorFilling = 81,
  txtErrorOutOfRange = 86,
  txtCreateThread = 88,
  txtInvalidWaveFormatOpen = 89,
  txtErrorReadingWave = 130,
  txtCantWriteMemoryWave = 131,
  txtInfoChunkNotFound = 132,
  txtInvalidWaveFile = 133,
  txtInvalidParam = 134,
  txtUnableToImport = 135,
  txtImportAborted = 136,
  txtUnableToSetupIO = 137,
  txtUnableToOpenWave = 138,
  txtUnableToCreateWave = 139,
  txtUnableToSaveWave = 140,
  txtSavingAborted = 141,
  txtUnableToConvertWave = 142,
  txtConversionAborted = 143,
  txtNotValidForConversion = 144,
  txtErrorSeeking = 147,
  txtNoWaveOutDevice = 161,
  txtUnableToOpenDevice = 162,
  txtUnableToCloseDevice = 163,
};

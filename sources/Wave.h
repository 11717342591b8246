#pragma once
// A wave file as an object: it owns the file's control block, keeps a play range and a read
// position in a chosen time unit, and reads the range's bytes, skipping cut-out regions. A
// memory wave keeps the whole file image in memory instead of reading a file.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/Enums.h"
#include "engine/WaveFormat.h"
#include "sources/CutList.h"
#include "sources/Observer.h"
#include "sources/WaveIO.h"

class TMMWave;
struct TACMConvert;
enum TMMPlayMode { pmSync, pmAsync, pmLoop };

using TMMWaveProgress = std::function<void(TMMWave* Sender, int32_t Current, int32_t Total, bool& Abort)>;

constexpr int32_t kMinIOBufferSize = 8192;

class TMMWave {
 public:
  explicit TMMWave(bool MemoryWave = false);
  virtual ~TMMWave();
  TMMWave(const TMMWave&) = delete;
  TMMWave& operator=(const TMMWave&) = delete;

  TMMWaveProgress OnProgress;

  // Loading.
  const std::string& FileName() const { return FFileName; }
  virtual void SetFileName(const std::string& Name);
  void LoadFromFile(const std::string& Name) { SetFileName(Name); }
  virtual void LoadFromStream(std::istream& Stream);
  virtual void SaveToStream(std::ostream& Stream) const;
  void Assign(const TMMWave& Source);
  void FreeWave();
  bool Empty() const { return FPWaveIOCB == nullptr; }
  bool IsMemoryWave() const { return FMemoryWave; }
  // The file image of a memory wave.
  const std::vector<char>& MemoryImage() const;

  // Settings.
  bool FileMustExist() const { return FFileMustExist; }
  void SetFileMustExist(bool Value) { FFileMustExist = Value; }
  int32_t IOBufferSize() const { return FIOBufferSize; }
  void SetIOBufferSize(int32_t Value);
  TMMTimeFormats TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TMMTimeFormats Value);
  bool IgnoreFades() const { return FIgnoreFades; }
  void SetIgnoreFades(bool Value);

  // What the file holds.
  virtual PWaveFormatEx GetPWaveFormat() const;
  PWaveFormatEx PWaveFormat() const { return GetPWaveFormat(); }
  PWAVEIOCB PWaveIOCB() const { return FPWaveIOCB; }
  // Takes over a control block (nullptr empties the wave).
  void SetPWaveIOCB(PWAVEIOCB Block);
  uint16_t BitLength() const;
  TMMMode Mode() const;
  uint16_t FormatTag() const;
  std::string FormatString() const;
  uint32_t SampleRate() const;
  int32_t FileSize() const;
  int32_t DataSize() const;

  // Range and position, in TimeFormat units.
  int32_t StartPos() const;
  void SetStartPos(int32_t Value);
  int32_t EndPos() const;
  void SetEndPos(int32_t Value);
  int32_t Position() const;
  virtual void SetPosition(int32_t Value);
  int32_t Length() const;
  int32_t LengthSamples() const;
  int32_t LengthBytes() const;
  int32_t BytesLeft() const { return FBytesLeft; }
  int32_t PositionSamples() const { return FPosition; }
  void SetPositionSamples(int32_t Samples) { if (FPWaveIOCB != nullptr) SeekSamples(Samples); }
  void SetCutList(const TMMCutList* CutList);
  const TMMCutList& Regions() const { return FRegions; }

  // Reading and writing.
  virtual void OpenFile();
  virtual void CloseFile();
  bool IsOpen() const { return FOpen; }
  int32_t ReadDataBytes(void* Buffer, int32_t Bytes) { return ReadData(Buffer, Bytes); }
  int32_t ReadDataSamples(void* Buffer, int32_t Samples);
  int32_t WriteDataBytes(const void* Buffer, int32_t Bytes) { return WriteData(Buffer, Bytes); }
  int32_t WriteDataSamples(const void* Buffer, int32_t Samples);
  void CreateFile(const std::string& Name, const TWaveFormatEx* Format);

  // Hands the wave to the simple sound player; false for an empty wave or when it cannot play.
  bool PlaySound(TMMPlayMode Mode);
  void StopSound();

  // Whole-file operations.
  void SaveToFile(const std::string& Name);
  // A copy of the wave in another PCM format; both formats must be valid PCM.
  void ConvertFile(const std::string& Name, const TWaveFormatEx* Format);
  void ImportFromRaw(const std::string& Name, uint16_t Bits, uint16_t Channels, int32_t SampleRate);

  // INFO fields by their four-character id.
  std::string GetInfoChunk(const std::string& Id) const;
  void SetInfoChunk(const std::string& Id, const std::string& Text);

  // Whether the file system holding FileName (or Path when given) has room for Bytes more,
  // plus the I/O buffer and a reserve. True when the free space cannot be found out.
  bool RoomToWrite(int32_t Bytes, const std::string& Path = std::string()) const;

  void AddObserver(TMMObserver* Observer) { FObservable.AddObserver(Observer); }
  void RemoveObserver(TMMObserver* Observer) { FObservable.RemoveObserver(Observer); }
  void BeginUpdate();
  void EndUpdate();

  // Unit conversions.
  virtual int32_t SamplesToBytes(int32_t Samples) const;
  virtual int32_t BytesToSamples(int32_t Bytes) const;
  virtual int32_t RealSamplesToSamples(int32_t Samples) const { return Samples; }
  virtual int32_t SamplesToRealSamples(int32_t Samples) const { return Samples; }
  virtual int32_t SamplesToTimeFormat(int32_t Samples) const;
  virtual int32_t TimeFormatToSamples(int32_t Value) const;

 protected:
  virtual int32_t ReadData(void* Buffer, int32_t Bytes);
  virtual int32_t WriteData(const void* Buffer, int32_t Bytes);
  virtual void InitPlayFadeList() {}
  virtual void Changed();
  virtual bool Progress(int32_t Current, int32_t Total);

 private:
  void ClearWave();
  void TakeBlock(PWAVEIOCB Block);
  void LoadFile(const std::string& Name);
  void LoadMemoryFile(const std::string& Name);
  [[noreturn]] void RaiseLoadError(const std::string& Name) const;
  void RebuildRegions();
  void SeekSamples(int32_t Samples);
  int32_t NextRegionBytes(char* Out, int32_t Count);
  void CheckNotMemory() const;
  bool CopyWholeWave(const std::string& Target, const TWaveFormatEx* Format, TACMConvert* Convert, bool& Aborted);
  void FinishWholeCopy(const std::string& Target, bool Ok, bool Aborted, int AbortedText, int FailedText);
  void ApplyIOBufferSize();
  // Appends what Read delivers to Target in pieces, with a disk-space check and a progress
  // call after each piece; false on failure, with Aborted set when the user stopped it.
  bool CopyPieces(PWAVEIOCB Target, int32_t Piece, int32_t Total, const std::function<int32_t(char*, int32_t)>& Read,
                  bool& Aborted);

  bool FMemoryWave;
  std::vector<char> FMemoryImage;
  PWAVEIOCB FPWaveIOCB = nullptr;
  std::string FFileName;
  bool FFileMustExist = true;
  int32_t FIOBufferSize = 32768;
  TMMTimeFormats FTimeFormat = tfSample;
  int32_t FStartPos = 0;
  int32_t FEndPos = 0;
  int32_t FPosition = 0;
  int32_t FBytesLeft = 0;
  int32_t FTotalBytes = 0;
  const TMMCutList* FCutList = nullptr;
  TMMCutList FRegions;
  int32_t FCurRegion = -1;
  int32_t FRegionBytesLeft = 0;
  bool FOpen = false;
  int32_t FUpdateCount = 0;
  bool FChangedDuringUpdate = false;
  bool FIgnoreFades = false;
  TMMObservable FObservable;
};

// CreateFile on the wave, when there is one.
void FixedCreateFile(TMMWave* Wave, const std::string& Name, const TWaveFormatEx* Format);

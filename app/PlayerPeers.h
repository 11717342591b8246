#pragma once
// What the player window needs of the playlist window and of the audio chain. The window talks to
// both only through these, so each can be exchanged (and answered by doubles in tests).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFont;
class TMMVolume;
class TMMEqualizer;
class TMMDisplayFeed;

// The playlist as the player sees it. Names handed out are the end-of-list marker "0" when there
// is nothing more to play; for a CD item Index is the track index and CDDrive its drive letter.
class IPlayerPlayList {
 public:
  virtual ~IPlayerPlayList() = default;
  virtual void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) = 0;
  virtual void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) = 0;
  // The cursor moves to the focused row; returns that row.
  virtual int SyncCursorToFocus() = 0;
  virtual int ItemCount() const = 0;
  virtual void SetCursor(int Value) = 0;
  // The names chosen in the player's "Add songs" dialog.
  virtual void AddDialogFiles(const std::vector<std::string>& Names) = 0;
  virtual void AddCommandLineFile(const std::string& Name) = 0;
  // Dropped or handed-over names; a playlist file among them is opened instead of added.
  virtual void AddDroppedFiles(const std::vector<std::string>& Names) = 0;
  // Replaces the list with the playlist file's items; false when it could not be read (the
  // playlist has said why).
  virtual bool OpenPlayList(const std::string& FileName, bool FromCommandLine) = 0;
  // The song's title, comment, lyrics and picture (an empty path: no picture).
  virtual void ShowSong(const std::string& Title, const std::string& Comment, const std::string& Lyrics,
                        const std::string& PicturePath) = 0;
  virtual void ShowWindow(bool Visible) = 0;
  // What the settings file keeps of the list.
  virtual bool RepeatOn() const = 0;
  virtual std::string PlayListName() const = 0;
  virtual std::vector<std::string> PlayListItems() const = 0;
  // With the detail window's automatic look-up ticked: the artist's page for the song.
  virtual void AutoOpenArtistPage(const std::string& FileName) {}
  // The font chosen for songs, for the list's memos, rows and labels (size already checked).
  virtual void ApplyFonts(const QFont& Font) {}
  // Called when the playlist window is closed by its own means.
  std::function<void()> OnWindowClosed;
};

struct TCDTrackInfo {
  uint32_t Start = 0;   // packed MSF
  uint32_t Length = 0;  // packed MSF
  bool Audio = true;
};

// The chain: audio file or CD reader → equalizer → volume → output.
class IPlayerEngine {
 public:
  virtual ~IPlayerEngine() = default;
  // Output.
  virtual bool Playing() const = 0;
  virtual bool Paused() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  // Milliseconds played.
  virtual int32_t OutputPosition() = 0;
  virtual void SetBuffers(int32_t Size, int32_t Count) = 0;
  // Raised on the main thread only, never on a worker. A call that fails raises OnError before
  // it returns; a failure met while playing is raised later, from the main loop, unless the
  // output was stopped, closed or started again meanwhile. No exception leaves these calls
  // except SetFileName's.
  std::function<void()> OnStart, OnStop, OnError;
  // Why the last error was raised, when known.
  virtual std::string ErrorText() const { return ""; }
  // Audio file. Setting a name that cannot be opened raises EMMError and leaves no name.
  virtual std::string FileName() const = 0;
  virtual void SetFileName(const std::string& Name) = 0;
  virtual int32_t FilePosition() = 0;  // milliseconds, -1 when there is none
  virtual void SetFilePosition(int32_t Ms) = 0;
  virtual int32_t PlayLength() = 0;    // milliseconds
  // Which source feeds the equalizer.
  virtual void UseFileChain() = 0;
  virtual void UseCDChain() = 0;
  // CD reader.
  virtual std::string DriveLetter() const = 0;
  virtual int DeviceID() const = 0;
  virtual void SetDeviceID(int Value) = 0;
  virtual bool ReadTOC() = 0;
  virtual bool TrackInfo(int Index, TCDTrackInfo& Info) const = 0;
  virtual void SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) = 0;
  virtual void CloseDevice() = 0;
  // Sound controls.
  virtual TMMVolume& TrackVolume() = 0;
  virtual TMMEqualizer& EQ() = 0;
  // The display the output's connector feeds; nullptr unlinks it.
  virtual void SetSpectrum(TMMDisplayFeed* Display) {}
};

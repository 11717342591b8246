#pragma once
// What the playlist window needs of the windows around it. The player window and the detail
// window implement these; the playlist knows nothing else of them.
#include <cstdint>
#include <string>
#include <vector>

#include "app/WindowDrag.h"

class QFont;

class IPlayListPlayer {
 public:
  virtual ~IPlayListPlayer() = default;
  // The drive letter of the CD item to play next (upper case).
  virtual void SetCDDrive(char Letter) = 0;
  // In file mode the 1-based number of the loaded item.
  virtual int CurrentIndex() const = 0;
  virtual void SetCurrentIndex(int Value) = 0;
  // Playback is wanted: opening an item starts the output.
  virtual bool PlayRequested() const = 0;
  virtual void SetPlayRequested(bool Value) = 0;
  virtual bool StopExpected() const = 0;
  virtual void SetStopExpected(bool Value) = 0;
  // The transport buttons.
  virtual void StopClick() = 0;
  virtual void NextClick() = 0;
  // Stops and closes the output and lets go of the open file before a new list replaces the
  // old one; the current index returns to 0.
  virtual void StopForNewPlayList() = 0;
  // The song label.
  virtual void SetSongLabel(const std::string& Text) = 0;
  // The file named on the command line.
  virtual std::string CommandLineText() const = 0;
  // The names chosen in the player's "Add songs" dialog, in the dialog's order.
  virtual std::vector<std::string> OpenDialogFiles() const = 0;
  // The names dropped on the player window.
  virtual std::vector<std::string> DroppedNames() const = 0;
  // The playlist window was closed: the playlist button shows its "hidden" picture.
  virtual void PlayListWindowClosed() = 0;
  // The drag state both windows share.
  virtual TDragState& DragState() = 0;
  // A key pressed in the playlist window that the list does not use: true when the player ran
  // one of its commands for it.
  virtual bool PlayerKey(int Key, int Modifiers) { return false; }
  // The font dialog's font, which a new playlist window takes on; nullptr: the window keeps its own.
  virtual const QFont* DialogFont() const { return nullptr; }
};

class IPlayListDetail {
 public:
  virtual ~IPlayListDetail() = default;
  virtual void SetIsCurrent(bool Value) = 0;
  virtual void SetRow(int Value) = 0;
  virtual void SetFileName(const std::string& Value) = 0;
  virtual void ShowDetail() = 0;
};

// The playlist's own CD reader: which drive it points at, and that drive's track lengths.
class IPlayListCDReader {
 public:
  virtual ~IPlayListCDReader() = default;
  // One upper-case letter, or a longer text ("Invalid DeviceID") when the device is no drive.
  virtual std::string DriveLetter() const = 0;
  virtual int DeviceID() const = 0;
  virtual void SetDeviceID(int Value) = 0;
  // True when the table of contents could be read.
  virtual bool ReadTOC() = 0;
  virtual int TrackCount() const = 0;
  // Packed MSF (minutes, seconds, frames from the lowest byte up).
  virtual uint32_t TrackLength(int Index) const = 0;
};

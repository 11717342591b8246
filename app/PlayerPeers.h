#pragma once
// What the player window needs of the playlist window and of the audio chain. The window talks to
// both only through these, so each can be exchanged (and answered by doubles in tests).
#include <functional>
#include <string>
#include <vector>

#include "control/PlayerEngine.h"
#include "control/PlayerItems.h"

class QFont;

// The playlist as the player window sees it: the controller's part, and what the window shows.
class IPlayerPlayList : public IPlayerItems {
 public:
  // The song's title, comment, lyrics and picture (an empty path: no picture).
  virtual void ShowSong(const std::string& Title, const std::string& Comment, const std::string& Lyrics,
                        const std::string& PicturePath) = 0;
  virtual void ShowWindow(bool Visible) = 0;
  // What the settings file keeps of the list.
  virtual std::string PlayListName() const = 0;
  // With the detail window's automatic look-up ticked: the artist's page for the song.
  virtual void AutoOpenArtistPage(const std::string& FileName) {}
  // The font chosen for songs, for the list's memos, rows and labels (size already checked).
  virtual void ApplyFonts(const QFont& Font) {}
  // Called when the playlist window is closed by its own means.
  std::function<void()> OnWindowClosed;
};


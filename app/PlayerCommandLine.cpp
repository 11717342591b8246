// Several names on the player's command line: each is one item of the list, in order.
#include <QApplication>

#include "control/FolderSongs.h"
#include "control/MediaKind.h"
#include "app/MessageTexts.h"
#include "app/MusicPlayer.h"

void TMusicPlayer::ShowNotValidMedia() {
  std::string Text = ReadMessageText("Messages", "NotValidMedia");
  if (Text.empty()) Text = "Not a valid media file.";
  if (FShowMessage) FShowMessage(Text);
}

// Names of no kind the player knows are left out, and said so once; the rest go to the list
// the way dropped names do (a playlist file among them is opened) and play from the start.
void TMusicPlayer::AddCommandLineItems() {
  std::vector<std::string> Kept;
  for (const std::string& Name : FCommandLineItems)
    if (GetMediaKind(Name) != mkUnknown || IsFolder(Name)) Kept.push_back(Name);
  if (Kept.size() < FCommandLineItems.size()) ShowNotValidMedia();
  if (Kept.empty()) return;
  DropList->clear();
  for (const std::string& Name : Kept) DropList->addItem(QString::fromStdString(Name));
  FPlayList.AddDroppedFiles(Kept);
  btnPlayClick();
}

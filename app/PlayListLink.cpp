/*
 * Implements the two links. TDetailLink fills the detail form's fields and then brings the form
 * forward. TPlayListLink passes the player's requests on to the attached playlist window, so every
 * call except ApplyFonts needs Attach to have run first.
 */
#include "app/PlayListLink.h"

#include "app/BringToFront.h"
#include "app/SongPicture.h"

void TDetailLink::ShowDetail() {
  FForm.show();
  FForm.raise();
  FForm.activateWindow();
  // FormActivate runs after the form is raised, so it sees the fields set earlier through the
  // setters.
  FForm.FormActivate();
}

void TPlayListLink::GetNextItem(std::string& Name, int& Index, bool& FileMode, char&) {
  // For a CD item the playlist window tells the player its drive itself.
  List().GetNextItem(Name, Index, FileMode);
}

void TPlayListLink::GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char&) {
  List().GetPreviousItem(Name, Index, FileMode);
}

int TPlayListLink::SyncCursorToFocus() {
  List().SyncCursorToFocus();
  return List().Cursor();
}

void TPlayListLink::AddDroppedFiles(const std::vector<std::string>& Names) {
  // Only the count goes across; the names themselves are not passed.
  List().AddDroppedFiles(static_cast<int>(Names.size()), false);
}

bool TPlayListLink::OpenPlayList(const std::string& FileName, bool FromCommandLine) {
  // Unless the name came from the command line, it is placed in the open dialog before
  // OpenPlayList runs.
  if (!FromCommandLine) List().OpenDialog.FileName = FileName;
  return List().OpenPlayList(FromCommandLine);
}

void TPlayListLink::ShowSong(const std::string& Title, const std::string& Comment, const std::string& Lyrics,
                             const std::string& PicturePath) {
  List().SongTitle->setText(QString::fromStdString(Title));
  List().Comment->setPlainText(QString::fromStdString(Comment));
  List().Lyrics->setPlainText(QString::fromStdString(Lyrics));
  // The old picture is cleared first, so a song with no picture, or one whose picture fails to
  // load, shows none.
  List().SongImage->clear();
  if (!PicturePath.empty()) {
    const QImage Picture = LoadSongPicture(PicturePath);
    if (!Picture.isNull()) List().SongImage->setPixmap(QPixmap::fromImage(Picture));
  }
}

void TPlayListLink::ApplyFonts(const QFont& Font) {
  // Before the playlist window joins there is nothing to dress; it takes the font when it is made.
  if (FListWindow != nullptr) FListWindow->ApplyFonts(Font);
}

void TPlayListLink::ShowWindow(bool Visible) {
  if (Visible)
    BringToFront(List());
  else
    List().close();
}

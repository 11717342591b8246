#pragma once
// The song detail window: the song's title and the artist information from a file's tag and the
// player's own four ratings, which the user can change and save into the tag. Title and artist
// can be changed where the file's format takes them (see SavesTitleAndArtist).
#include <QWidget>
#include <array>
#include <string>

#include "app/tags/Ratings.h"
#include "app/tags/SongTag.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLinkLabel;

class TDetailForm : public QWidget {
 public:
  explicit TDetailForm(QWidget* Parent = nullptr);

  // Set by the playlist before the window is shown.
  std::string FFileName;
  bool FIsCurrent = false;  // the file is being played: no saving
  int FRow = -1;

  // Reads the tag into the labels and lists; runs each time the window becomes active.
  void FormActivate();
  void SaveClick();
  void CloseButtonClick();
  void ArtistEmailClick();
  void ArtistURLClick();
  void ArtistBuyURLClick();
  void RatingComboChange();
  // The user typed into the title or the artist's name.
  void TextFieldEdited();
  // Opens Address in the web browser, with "http://" in front when it has no "http:".
  void StartWebBrowser(const std::string& Address);
  // For the player when a song starts: with AutoGo ticked, reads the song's tag and opens the
  // page to buy the CD, else the artist's page, when there is one.
  void AutoOpenArtistPage(const std::string& FileName);

  TLinkLabel* ArtistEmail = nullptr;
  TLinkLabel* ArtistURL = nullptr;
  TLinkLabel* ArtistBuyURL = nullptr;
  QLineEdit* SongTitle = nullptr;
  QLineEdit* ArtistName = nullptr;
  QCheckBox* AutoGo = nullptr;
  QComboBox* TempoCombo = nullptr;
  QComboBox* MoodCombo = nullptr;
  QComboBox* SituationCombo = nullptr;
  QComboBox* PreferenceCombo = nullptr;
  QPushButton* Save = nullptr;
  QPushButton* CloseButton = nullptr;

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  std::array<QComboBox*, RatingCount> Combos() const;
  bool HasFile() const;
  void ShowTextFields(const std::string& Title, const std::string& Artist, bool Editable);
  // Each of title and artist when the user changed it, the ratings always.
  TSongFields ChangedFields() const;

  // What the tag held when it was read, so that a save writes only what the user changed.
  std::string FShownTitle;
  std::string FShownArtist;
};

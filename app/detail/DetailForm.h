#pragma once
// The song detail window: the artist information from a file's tag and the player's own four
// ratings, which the user can change and save into the tag.
#include <QWidget>
#include <array>
#include <string>

#include "app/tags/Ratings.h"

class QCheckBox;
class QComboBox;
class QLabel;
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
  // Opens Address in the web browser, with "http://" in front when it has no "http:".
  void StartWebBrowser(const std::string& Address);
  // For the player when a song starts: with AutoGo ticked, reads the song's tag and opens the
  // page to buy the CD, else the artist's page, when there is one.
  void AutoOpenArtistPage(const std::string& FileName);

  TLinkLabel* ArtistEmail = nullptr;
  TLinkLabel* ArtistURL = nullptr;
  TLinkLabel* ArtistBuyURL = nullptr;
  QLabel* ArtistName = nullptr;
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
};

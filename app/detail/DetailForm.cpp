/*
 * Builds a window of tag fields and four rating lists, fills it from the file's tag each time it
 * becomes active, and writes back only what the user changed. The playlist sets FFileName and
 * FIsCurrent beforehand. FormActivate resets every field, reads the tag and decides which fields
 * may be edited. Edits and rating choices enable Save unless the song is playing. SaveClick passes
 * ChangedFields to SaveSongFields and then takes the saved values as the new originals. Clicking
 * an address label opens the mail client or the web browser through ShellOpen.
 */
#include "app/detail/DetailForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MessageTexts.h"
#include "app/detail/LinkLabel.h"
#include "app/tags/SongTag.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/shell/StartProgram.h"

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

QComboBox* RatingList(const TRatingKind& Kind, QWidget* Parent) {
  auto* combo = new QComboBox(Parent);
  combo->setEditable(false);
  for (const std::string& item : Kind.Items) combo->addItem(Text(item));
  // Index -1 shows no choice until FormActivate sets the tag's value.
  combo->setCurrentIndex(-1);
  return combo;
}

void ShowPlainMessage(const std::string& Message) { ShowMessageBox(Message, "Tarq Player", MB_OK); }

}  // namespace

TDetailForm::TDetailForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setWindowTitle("File and ID3 Tag informations");

  auto* artist = new QGroupBox("Artist Information:", this);
  SongTitle = new QLineEdit(artist);
  ArtistName = new QLineEdit(artist);
  ArtistEmail = new TLinkLabel(artist);
  ArtistURL = new TLinkLabel(artist);
  ArtistBuyURL = new TLinkLabel(artist);
  AutoGo = new QCheckBox("Automatically go to the address when the song plays.", artist);
  auto* artistLayout = new QGridLayout(artist);
  const std::pair<const char*, QWidget*> rows[] = {{"Title:", SongTitle},
                                                   {"Name:", ArtistName},
                                                   {"E-mail:", ArtistEmail},
                                                   {"Web page:", ArtistURL},
                                                   {"Buy the CD:", ArtistBuyURL}};
  int row = 0;
  // Each caption goes in column 0 and its field in column 1. AutoGo then spans both columns on the
  // row below.
  for (const auto& [caption, field] : rows) {
    artistLayout->addWidget(new QLabel(caption, artist), row, 0);
    artistLayout->addWidget(field, row++, 1);
  }
  artistLayout->addWidget(AutoGo, row, 0, 1, 2);

  auto* preference = new QGroupBox("Preference:", this);
  auto* preferenceLayout = new QGridLayout(preference);
  const auto& kinds = RatingKinds();
  // Pointers to the members let the loop create each list in place. Their order must match
  // RatingKinds and Combos, since index i stands for the same rating in all three.
  QComboBox** lists[] = {&TempoCombo, &MoodCombo, &SituationCombo, &PreferenceCombo};
  for (int i = 0; i < RatingCount; ++i) {
    *lists[i] = RatingList(kinds[i], preference);
    preferenceLayout->addWidget(new QLabel(QString(kinds[i].Description) + ":", preference), i, 0);
    preferenceLayout->addWidget(*lists[i], i, 1);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the lists from a
    // tag does not enable Save.
    connect(*lists[i], &QComboBox::activated, this, [this] { RatingComboChange(); });
  }

  Save = new QPushButton("&Save", this);
  CloseButton = new QPushButton("&Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Save);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(artist);
  layout->addWidget(preference);
  layout->addLayout(buttons);

  for (QLineEdit* edit : {SongTitle, ArtistName})
    connect(edit, &QLineEdit::textEdited, this, [this] { TextFieldEdited(); });
  connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  ArtistEmail->OnClick = [this] { ArtistEmailClick(); };
  ArtistURL->OnClick = [this] { ArtistURLClick(); };
  ArtistBuyURL->OnClick = [this] { ArtistBuyURLClick(); };
}

std::array<QComboBox*, RatingCount> TDetailForm::Combos() const {
  return {TempoCombo, MoodCombo, SituationCombo, PreferenceCombo};
}

// The playlist marks the end of the list with the item "0".
bool TDetailForm::HasFile() const { return !FFileName.empty() && FFileName != "0"; }

void TDetailForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // ActivationChange arrives both when the window gains and when it loses activation.
  // isActiveWindow keeps only the gain, so the tag is reread each time the window comes to the
  // front.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Only formats whose tag takes a title and an artist let them be changed; an MPEG file's are shown
// as the other labels are, flat, and taken into focus only by a click (to copy them).
void TDetailForm::ShowTextFields(const std::string& Title, const std::string& Artist, bool Editable) {
  // Kept so that ChangedFields can tell a user's edit from the value that was read.
  FShownTitle = Title;
  FShownArtist = Artist;
  SongTitle->setText(Text(Title));
  ArtistName->setText(Text(Artist));
  for (QLineEdit* edit : {SongTitle, ArtistName}) {
    edit->setReadOnly(!Editable);
    edit->setFrame(Editable);
    edit->setAutoFillBackground(false);
    edit->setStyleSheet(Editable ? QString() : QString("QLineEdit { background: transparent; }"));
    edit->setFocusPolicy(Editable ? Qt::StrongFocus : Qt::ClickFocus);
    // Shows the start of a long title rather than its end.
    edit->setCursorPosition(0);
  }
}

void TDetailForm::FormActivate() {
  // Clearing first means an unreadable tag or the end-of-list item shows none of the previous
  // song's addresses.
  for (QLabel* label : {static_cast<QLabel*>(ArtistEmail), static_cast<QLabel*>(ArtistURL),
                        static_cast<QLabel*>(ArtistBuyURL)})
    label->clear();
  ShowTextFields("", "", false);
  // Any file that is not playing is offered for saving even before an edit.
  Save->setEnabled(!FIsCurrent);
  if (!HasFile()) return;
  const TSongTagResult read = ReadSongTag(FFileName);
  if (!read.Ok) {
    // Nothing to save into; lists from an earlier song would only mislead.
    Save->setEnabled(false);
    // With FIsCurrent set, RatingComboChange no longer enables Save for this file.
    FIsCurrent = true;
    for (QComboBox* combo : Combos()) combo->setCurrentIndex(-1);
    return;
  }
  // The fields are editable only where SavesTitleAndArtist says the file's format takes a title
  // and an artist.
  ShowTextFields(read.Tag.Title.value_or(""), read.Tag.ArtistName, SavesTitleAndArtist(FFileName));
  ArtistEmail->setText(Text(read.Tag.ArtistEmail));
  ArtistURL->setText(Text(read.Tag.ArtistURL));
  ArtistBuyURL->setText(Text(read.Tag.ArtistBuyURL));
  for (int i = 0; i < RatingCount; ++i) {
    const int value = read.Tag.Ratings[i];
    // A stored rating outside the list, e.g. 7 in a list of five items, shows no choice (-1).
    Combos()[i]->setCurrentIndex(value >= 0 && value < Combos()[i]->count() ? value : -1);
  }
}

void TDetailForm::RatingComboChange() {
  // While the song plays (FIsCurrent), choices and edits leave Save as it is.
  if (!FIsCurrent) Save->setEnabled(true);
}

void TDetailForm::TextFieldEdited() { RatingComboChange(); }

// A title or name the user left alone is not written back, so that a save of the ratings never
// rewrites (or, for a tag without one, adds) the other fields.
TSongFields TDetailForm::ChangedFields() const {
  TSongFields fields;
  TRatings ratings{};
  // All four ratings are always included. A list with no choice gives -1.
  for (int i = 0; i < RatingCount; ++i) ratings[i] = Combos()[i]->currentIndex();
  fields.Ratings = ratings;
  const std::string title = SongTitle->text().toStdString();
  const std::string artist = ArtistName->text().toStdString();
  // A read-only field, or text equal to what was read, leaves the field unset.
  if (!SongTitle->isReadOnly() && title != FShownTitle) fields.Title = title;
  if (!ArtistName->isReadOnly() && artist != FShownArtist) fields.Artist = artist;
  return fields;
}

void TDetailForm::SaveClick() {
  if (!HasFile()) return;
  const TSongFields fields = ChangedFields();
  // An empty result means the save succeeded; anything else is the error text shown below.
  const std::string error = SaveSongFields(FFileName, fields);
  if (!error.empty()) {
    std::string message = ReadMessageText("Messages", "ErrorID3Link");
    // Used when the message file has no text for this key.
    if (message.empty()) message = "Error Linking - (218)";
    ShowMessageBox(message + "\n" + error, "Internal Error", MB_OK);
    return;
  }
  // The saved values become the originals, so a later save of the ratings alone does not write
  // them again.
  if (fields.Title) FShownTitle = *fields.Title;
  if (fields.Artist) FShownArtist = *fields.Artist;
  Save->setEnabled(false);
}

void TDetailForm::CloseButtonClick() { close(); }

void TDetailForm::ArtistEmailClick() {
  // The whole command, "mailto:" included, is cut to 255 characters.
  const std::string command = ("mailto:" + ArtistEmail->text().toStdString()).substr(0, 255);
  if (!ShellOpen(command)) ShowPlainMessage("Unable to start mail client");
}

void TDetailForm::ArtistURLClick() { StartWebBrowser(ArtistURL->text().toStdString()); }

void TDetailForm::ArtistBuyURLClick() { StartWebBrowser(ArtistBuyURL->text().toStdString()); }

void TDetailForm::StartWebBrowser(const std::string& Address) {
  // An empty address opens nothing, which the desktop reports as a failure.
  bool started = false;
  if (!Address.empty()) {
    const std::string command = Address.find("http:") == std::string::npos ? "http://" + Address : Address;
    started = ShellOpen(command);
  }
  if (!started) ShowPlainMessage("Unable to start web  browser");
}

void TDetailForm::AutoOpenArtistPage(const std::string& FileName) {
  // With AutoGo unticked, nothing is read and FFileName keeps its value.
  if (!AutoGo->isChecked()) return;
  // The window is switched to this song, so it also shows it the next time it becomes active.
  FFileName = FileName;
  FormActivate();
  // The buy page comes first. When both addresses are empty, nothing is opened and no message is
  // shown.
  if (!ArtistBuyURL->text().isEmpty()) StartWebBrowser(ArtistBuyURL->text().toStdString());
  else if (!ArtistURL->text().isEmpty()) StartWebBrowser(ArtistURL->text().toStdString());
}

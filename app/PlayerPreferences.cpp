/*
 * Builds the preference menu and runs its Fonts, Help and Big Player actions. Fonts works on a
 * copy of FontDialogFont: the dialog's Apply button previews a choice through FontDialogApply, and
 * OK stores the font and applies it to the song label and the playlist. The FFontDialog hook, when
 * set, replaces the real dialog. Big Player saves the settings and minimises, and closes this
 * player only once the other one has started.
 */
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>

#include "app/MusicPlayer.h"
#include "app/settings/FontSettings.h"
#include "app/settings/Preferences.h"
#include "app/settings/PlayerSettings.h"
#include "app/settings/SongFont.h"
#include "platform/shell/InstallFolder.h"

namespace {

// The system's font dialog with an Apply button beside OK and Cancel.
bool RunFontDialog(QWidget* Parent, QFont& Font, const std::function<void(const QFont&)>& Apply) {
  QFontDialog Dialog(Font, Parent);
  Dialog.setOption(QFontDialog::ScalableFonts);
  // When the dialog has no button box child, no Apply button is added and only OK and Cancel
  // remain.
  if (auto* Buttons = Dialog.findChild<QDialogButtonBox*>()) {
    QPushButton* ApplyButton = Buttons->addButton(QDialogButtonBox::Apply);
    // Capturing Dialog and Apply by reference holds because Dialog is the connection's context, so
    // the connection ends with it inside this function.
    QObject::connect(ApplyButton, &QPushButton::clicked, &Dialog, [&] { Apply(Dialog.currentFont()); });
  }
  if (Dialog.exec() != QDialog::Accepted) return false;
  Font = Dialog.selectedFont();
  return true;
}

}  // namespace

void TMusicPlayer::CreatePreferenceMenu() {
  preference = new QMenu(this);
  preference->setObjectName("preference");
  Fonts1 = preference->addAction("Fonts", this, [this] { FontsClick(); });
  Help1 = preference->addAction("Help", this, [this] { HelpClick(); });
  BigPlayer1 = preference->addAction("Big Player", this, [this] { BigPlayerClick(); });
  MMPanelFill1->installEventFilter(this);
}

void TMusicPlayer::preferencePopup() {
  const std::string Folder = GetInstallFolder();
  // Without an install folder the item keeps whatever enabled state it had.
  if (!Folder.empty()) BigPlayer1->setEnabled(BigPlayerAvailable(Folder));
}

void TMusicPlayer::FontsClick() {
  QFont Font = FontDialogFont;
  auto Apply = [this](const QFont& Chosen) {
    FontDialogFont = Chosen;
    FontDialogApply();
  };
  const bool Ok = FFontDialog ? FFontDialog(Font, Apply) : RunFontDialog(this, Font, Apply);
  // On Cancel, a font set by an earlier Apply stays in FontDialogFont, because the Apply lambda
  // already wrote it there.
  if (!Ok) return;
  FontDialogFont = Font;
  ApplyFonts();
}

void TMusicPlayer::ApplyFonts() {
  // A size that fails the check leaves the label and list unchanged, though FontDialogFont already
  // holds the new font.
  if (!CheckFontSize(FontDialogFont.pointSize())) return;
  ApplySongFont(*JSongLabel, FontDialogFont);
  FPlayList.ApplyFonts(FontDialogFont);
}

void TMusicPlayer::HelpClick() { OpenHelpPage(GetInstallFolder()); }

void TMusicPlayer::BigPlayerClick() {
  // The stop button's way, so the end of the song does not move on to the next one.
  btnStopClick();
  const std::string Folder = GetInstallFolder();
  if (Folder.empty()) return;
  SaveSettings(*this, Folder);
  showMinimized();
  // When it cannot be started the player stays, minimised, as it is.
  if (!StartBigPlayer(Folder)) return;
  Shutdown();
  close();
}

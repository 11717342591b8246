/*
 * Builds the spectrum's context menu with one checkable, mutually exclusive action per style.
 * StyleItems is indexed by each style's value, and the check mark is kept matching what the
 * display draws.
 */
#include <QActionGroup>

#include "app/MusicPlayer.h"
#include "app/PlayerSpectrum.h"
#include "app/settings/SpectrumStyle.h"

void TMusicPlayer::CreateSpectPopUp() {
  SpectPopUp = new QMenu(this);
  SpectPopUp->setObjectName("SpectPopUp");
  auto* Group = new QActionGroup(SpectPopUp);
  Group->setExclusive(true);
  for (const TSpectrumStyle& Style : SpectrumStyles()) {
    QAction* Item = SpectPopUp->addAction(Style.Caption);
    Item->setObjectName(Style.ItemName);
    Item->setCheckable(true);
    Group->addAction(Item);
    const int Value = Style.Value;
    connect(Item, &QAction::triggered, this, [this, Value] { StyleItemClick(Value); });
    // StyleItems is indexed by the style's value, so SpectPopUpPopup can mark an item straight
    // from the display's kind ordinal.
    StyleItems[Value] = Item;
  }
}

void TMusicPlayer::StyleItemClick(int Value) {
  const TSpectrumStyle& Style = SpectrumStyleFor(Value);
  // Storing the looked-up Style.Value, not the clicked one, keeps FSpectrumStyle equal to the
  // style actually applied.
  FSpectrumStyle = Style.Value;
  SetPlayerSpectrumStyle(MMSpectrum1, FSpectrumStyle);
  StyleItems[FSpectrumStyle]->setChecked(true);
}

void TMusicPlayer::SpectPopUpPopup() {
  // The display's kind may have been set elsewhere; the menu shows what it really draws.
  const int Kind = PlayerSpectrumKind(MMSpectrum1);
  for (QAction* Item : StyleItems) Item->setChecked(false);
  // A kind outside 0 to SpectrumStyleCount-1 leaves every item unchecked.
  if (Kind >= 0 && Kind < SpectrumStyleCount) StyleItems[Kind]->setChecked(true);
}

/*
 * Sets each slot's hint from the message file, after making sure a default message file exists.
 */
#include "app/Tooltips.h"

#include "app/DefaultMessages.h"
#include "app/MessageTexts.h"

void LoadTooltips(std::initializer_list<TTooltipSlot> Slots) {
  EnsureDefaultMessageFile();
  for (const TTooltipSlot& slot : Slots)
    slot.Control->setToolTip(QString::fromStdString(ReadMessageText("Tooltips", slot.Key)));
}

/*
 * Loads and saves the top-left corners of the player and playlist windows in the "Window" section
 * of player.ini, and chooses places when none are stored. FirstPlaces tries four spots around a
 * centred player, then both windows stacked or side by side in the middle, and only then lets them
 * overlap. KeepOnScreen clamps a corner so that a window of a given size stays within the screen.
 */
#include "app/settings/WindowPlaces.h"

#include <algorithm>
#include <cstdint>

#include "app/settings/PlayerSettings.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {

constexpr const char* kSection = "Window";
// Passed as the default to GetPrivateProfileInt, so a missing key comes back as exactly this
// value.
constexpr int32_t kUnset = INT32_MIN;

std::optional<QPoint> LoadPoint(const std::string& File, const std::string& Name) {
  const int32_t Left = GetPrivateProfileInt(kSection, Name + "Left", kUnset, File);
  const int32_t Top = GetPrivateProfileInt(kSection, Name + "Top", kUnset, File);
  // Both coordinates are needed: a Left without a Top leaves that window unplaced.
  if (Left == kUnset || Top == kUnset) return std::nullopt;
  return QPoint(Left, Top);
}

}  // namespace

TWindowPlaces LoadWindowPlaces(const std::string& Folder) {
  const std::string File = SettingsFileFor(Folder);
  if (File.empty()) return {};
  return {LoadPoint(File, "Player"), LoadPoint(File, "PlayList")};
}

bool SaveWindowPlaces(const std::string& Folder, QPoint Player, QPoint PlayList) {
  const std::string File = SettingsFileFor(Folder);
  if (File.empty()) return false;
  std::optional<TIniDocument> Settings = TIniDocument::LoadForUpdate(File);
  if (!Settings) return false;
  Settings->SetValue(kSection, "PlayerLeft", std::to_string(Player.x()));
  Settings->SetValue(kSection, "PlayerTop", std::to_string(Player.y()));
  Settings->SetValue(kSection, "PlayListLeft", std::to_string(PlayList.x()));
  Settings->SetValue(kSection, "PlayListTop", std::to_string(PlayList.y()));
  return Settings->Save(File);
}

TWindowPlaces FirstPlaces(QSize Player, QSize PlayList, QRect Screen) {
  // The player stays in the middle of the screen where the list fits beside it.
  const QRect Centred(Screen.center() - QPoint(Player.width() / 2, Player.height() / 2), Player);
  // The spots are tried below, above, right and left, in that order. QRect's right() and bottom()
  // are its last pixels, hence the + 1. For a 400x200 player on a 1920x1080 screen, the centre is
  // (959,539), the player starts at (759,439) and its bottom is 638, so the list first tries
  // (759,639).
  for (const QPoint Beside : {QPoint(Centred.left(), Centred.bottom() + 1), QPoint(Centred.left(), Centred.top() - PlayList.height()),
                              QPoint(Centred.right() + 1, Centred.top()), QPoint(Centred.left() - PlayList.width(), Centred.top())})
    if (Screen.contains(QRect(Beside, PlayList))) return {Centred.topLeft(), Beside};
  // Otherwise both move, together in the middle: one above the other, or side by side.
  const QPoint Centre = Screen.center();
  // The stack is as wide as the wider window and as tall as both windows together.
  const QSize Stacked(std::max(Player.width(), PlayList.width()), Player.height() + PlayList.height());
  if (Stacked.width() <= Screen.width() && Stacked.height() <= Screen.height()) {
    // Each window is centred on its own width, with the player on top.
    const int Top = Centre.y() - Stacked.height() / 2;
    return {QPoint(Centre.x() - Player.width() / 2, Top),
            QPoint(Centre.x() - PlayList.width() / 2, Top + Player.height())};
  }
  const QSize Beside(Player.width() + PlayList.width(), std::max(Player.height(), PlayList.height()));
  if (Beside.width() <= Screen.width() && Beside.height() <= Screen.height()) {
    const int Left = Centre.x() - Beside.width() / 2, Top = Centre.y() - Beside.height() / 2;
    return {QPoint(Left, Top), QPoint(Left + Player.width(), Top)};
  }
  // When neither arrangement fits, the list goes under the player and is pushed back onto the
  // screen, where it may cover the player.
  return {Centred.topLeft(), KeepOnScreen(QPoint(Centred.left(), Centred.bottom() + 1), PlayList, Screen)};
}

QPoint KeepOnScreen(QPoint At, QSize Size, QRect Screen) {
  // Screen.right() + 1 is one past the last pixel, so a 300-wide window on a screen spanning
  // 0-1919 starts at 1620 at most. The max is taken last, so a window wider than the screen keeps
  // its left edge at the screen's left.
  const int Left = std::max(Screen.left(), std::min(At.x(), Screen.right() + 1 - Size.width()));
  const int Top = std::max(Screen.top(), std::min(At.y(), Screen.bottom() + 1 - Size.height()));
  return {Left, Top};
}

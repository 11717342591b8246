#include "app/LastSession.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "app/PlayList.h"
#include "app/settings/PlayerSettings.h"
#include "app/settings/WindowPlaces.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {

QRect AvailableScreen() {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen != nullptr ? Screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A window whose top left corner is still on one of the screens is where the user put it, even
// partly off the edge; one left on a screen that has gone comes onto the main one.
void PlaceOnAScreen(QWidget& Window, QPoint At) {
  const QPoint Grip = At + QPoint(16, 8);
  Window.move(QGuiApplication::screenAt(Grip) != nullptr ? At : KeepOnScreen(At, Window.frameSize(), AvailableScreen()));
}

void PlaceWindows(QWidget& Player, QWidget& PlayList, const std::string& Folder) {
  TWindowPlaces Places = LoadWindowPlaces(Folder);
  if (!Places.Player && !Places.PlayList) Places = FirstPlaces(Player.frameSize(), PlayList.frameSize(), AvailableScreen());
  if (Places.Player) PlaceOnAScreen(Player, *Places.Player);
  if (Places.PlayList) PlaceOnAScreen(PlayList, *Places.PlayList);
}

}  // namespace

std::vector<std::string> LastRunItems(const std::string& Folder) {
  const std::string File = SettingsFileFor(Folder);
  if (File.empty()) return {};
  const TIniDocument Settings = TIniDocument::Load(File);
  const int Count = std::atoi(Settings.Value("File", "Count").value_or("0").c_str());
  std::vector<std::string> Items;
  for (int i = 0; i < Count; ++i) {
    std::optional<std::string> Item = Settings.Value("File", std::to_string(i));
    // A count that says more than the section holds ends where the items end.
    if (!Item) break;
    if (!Item->empty()) Items.push_back(std::move(*Item));
  }
  return Items;
}

void RestoreLastSession(QWidget& Player, TPlayList& PlayList, const std::string& Folder, bool WithList) {
  PlaceWindows(Player, PlayList, Folder);
  const std::string File = SettingsFileFor(Folder);
  if (File.empty()) return;
  if (GetPrivateProfileInt("Setting", "Repeat", 0, File) != 0 && !PlayList.RepeatOn()) PlayList.btnRepeatClick();
  if (!WithList) return;
  if (const std::vector<std::string> Items = LastRunItems(Folder); !Items.empty()) PlayList.WMDropFiles(Items);
}

void RememberWindowPlaces(const QWidget& Player, const QWidget& PlayList, const std::string& Folder) {
  SaveWindowPlaces(Folder, Player.pos(), PlayList.pos());
}

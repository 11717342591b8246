/*
 * Moves the player's state between player.ini and a TPlayerSettingsTarget. Both directions go
 * through SettingsFileFor, so an unknown folder means no file is read or written. Loading pushes
 * each value through the target's setters, with defaults standing in for missing keys. Saving
 * gathers every value, the playlist included, into one TIniDocument and writes it with a single
 * Save.
 */
#include "app/settings/PlayerSettings.h"

#include "app/settings/SpectrumStyle.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {
constexpr const char* Section = "Setting";
}

std::string SettingsFileFor(const std::string& Folder) {
  return Folder.empty() ? std::string() : Folder + "/player.ini";
}

// Bands count down from the top: band 6 gives "eq1" and band 0 gives "eq7".
std::string BandKey(int Band) { return "eq" + std::to_string(BandCount - Band); }

void LoadSettings(TPlayerSettingsTarget& Player, const std::string& Folder) {
  const std::string file = SettingsFileFor(Folder);
  if (file.empty()) return;
  Player.SetVolume(GetPrivateProfileInt(Section, "Volume", DefaultVolume, file));
  Player.SetBalance(GetPrivateProfileInt(Section, "Balance", 0, file));
  // Bands are visited from highest to lowest, which is the key order eq1 to eq7.
  for (int band = BandCount - 1; band >= 0; --band)
    Player.SetBandGain(band, GetPrivateProfileInt(Section, BandKey(band), 0, file));
  // A stored value outside 0-5, say 9, reaches the menu as the bars style, value 3.
  Player.SelectSpectrumStyle(SpectrumStyleFor(GetPrivateProfileInt(Section, "Spectrum", DefaultSpectrumStyle, file)).Value);
  // Any non-zero value runs TDS; zero or a missing key leaves RunTDS uncalled.
  if (GetPrivateProfileInt(Section, "TDS", 0, file) != 0) Player.RunTDS();
}

bool SaveSettings(const TPlayerSettingsTarget& Player, const std::string& Folder) {
  const std::string file = SettingsFileFor(Folder);
  if (file.empty()) return false;
  std::optional<TIniDocument> settings = TIniDocument::LoadForUpdate(file);
  if (!settings) return false;
  settings->SetValue(Section, "Volume", std::to_string(Player.Volume()));
  settings->SetValue(Section, "Balance", std::to_string(Player.Balance()));
  settings->SetValue(Section, "Repeat", Player.RepeatOn() ? "1" : "0");
  for (int band = BandCount - 1; band >= 0; --band)
    settings->SetValue(Section, BandKey(band), std::to_string(Player.BandGain(band)));
  settings->SetValue(Section, "Spectrum", std::to_string(Player.SpectrumStyle()));
  settings->SetValue(Section, "TDS", Player.SurroundOn() ? "1" : "0");
  settings->SetValue(Section, "PLName", Player.PlayListName());
  // A shorter list than last time must not leave the old tail behind.
  settings->RemoveSection("File");
  // The list is kept as Count plus one key per item, numbered from 0: three items give Count=3 and
  // keys "0", "1" and "2".
  const std::vector<std::string> items = Player.PlayListItems();
  settings->SetValue("File", "Count", std::to_string(items.size()));
  for (size_t i = 0; i < items.size(); ++i) settings->SetValue("File", std::to_string(i), items[i]);
  return settings->Save(file);
}

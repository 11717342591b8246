#pragma once
// The settings file "player.ini" in the installation folder: volume, balance, the seven
// equalizer bands, the spectrum style and the playlist of the last run.
#include <string>
#include <vector>

// What the player offers to the settings file; the player window implements it.
class TPlayerSettingsTarget {
 public:
  virtual ~TPlayerSettingsTarget() = default;
  virtual int Volume() const = 0;
  virtual void SetVolume(int Volume) = 0;
  virtual int Balance() const = 0;
  virtual void SetBalance(int Balance) = 0;
  // Band 0 is 64 Hz ... band 6 is 16.5 kHz. Setting a gain also moves the band's slider.
  virtual int BandGain(int Band) const = 0;
  virtual void SetBandGain(int Band, int Gain) = 0;
  virtual int SpectrumStyle() const = 0;
  // Checks the style's menu item and sets the display's kind and decay mode.
  virtual void SelectSpectrumStyle(int Style) = 0;
  virtual void RunTDS() = 0;
  virtual bool SurroundOn() const = 0;
  virtual bool RepeatOn() const = 0;
  virtual std::string PlayListName() const = 0;
  virtual std::vector<std::string> PlayListItems() const = 0;
};

constexpr int BandCount = 7;
constexpr int DefaultVolume = 16384;

// "player.ini" in Folder; empty when the folder is unknown.
std::string SettingsFileFor(const std::string& Folder);
// The key of a band: "eq1" is the highest band (6), "eq7" the lowest (0).
std::string BandKey(int Band);

// Both do nothing when the folder is unknown. SaveSettings replaces the file in one piece and
// returns false, leaving the old file, when it cannot be written.
void LoadSettings(TPlayerSettingsTarget& Player, const std::string& Folder);
bool SaveSettings(const TPlayerSettingsTarget& Player, const std::string& Folder);

#pragma once
// The player window: a skinned face with the transport, the time and stream displays, the sound
// controls, and the playback of the playlist's items through the audio chain.
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/FileDialog.h"
#include "app/PlayListPeers.h"
#include "control/MediaKind.h"
#include "app/PlayerPeers.h"
#include "app/settings/PlayerSettings.h"
#include "control/PlaybackController.h"
#include "control/SongTags.h"
#include "app/WindowDrag.h"
#include "skin/BitmapButton.h"
#include "skin/BitmapLabel.h"
#include "skin/BitmapList.h"
#include "skin/BitmapSlider.h"
#include "skin/PanelFill.h"

class TMMDisplayFeed;

// Play and Pause show their state in their bitmap.
constexpr int kPlayUnlit = 21, kPlayLit = 12, kPauseUnlit = 22, kPauseLit = 13;
constexpr int kPlayListHidden = 8, kPlayListShown = 2;
constexpr int kClientWidth = 309, kClientHeight = 118;

class TMusicPlayer : public QWidget, public IPlayListPlayer, public TPlayerSettingsTarget {
 public:
  TMusicPlayer(IPlayerEngine& Engine, IPlayerPlayList& PlayList, QWidget* Parent = nullptr);
  ~TMusicPlayer() override;

  // Start-up and ending. Each item of the command line is one name, in order.
  void SetCommandLine(const std::vector<std::string>& Items);
  void ProcessCommandLine();
  // A later copy's arguments, each one name, in order.
  void WMCopyData(const std::vector<std::string>& Names);
  void WMCopyData(const std::string& Text) { WMCopyData(std::vector<std::string>{Text}); }
  void WMDropFiles(const std::vector<std::string>& Names);
  void KillForm();
  bool ShuttingDown() const { return FShutDown; }

  // Transport.
  void btnPlayClick();
  void btnPauseClick();
  void btnStopClick();
  void btnNextClick();
  void btnPreviousClick();
  void btnOpenClick();
  void WaveOutStart();
  void WaveOutStop();
  void WaveOutError();

  // Position display.
  void MMHiTimerTimer();
  void PlayProgressTrack();
  void PlayProgressTrackEnd();

  // Sound controls.
  void VolumeControlChange();
  void VolumeControlTrack();
  void PanningControlChange();
  void PanningControlTrack();
  void SoundControlTrackEnd();
  void EQChange(TMMBitmapSlider* Band);
  void MMBitmapLabel11Click();
  void MMBitmapLabel10Click();
  void MMBitmapLabel9Click();

  // Window behaviour.
  void MMPanelFill1Click();
  void MinimizeButtonClick();
  void btnPLClick();
  // Shows the player, and the playlist window when it was open, in front and not minimised (a
  // second start without a file asks for this).
  void BringBack();

  // The spectrum's style menu: each item sets the display's look and is the one item checked.
  void SpectPopUpPopup();
  void Dot1Click() { StyleItemClick(0); }
  void Line1Click() { StyleItemClick(1); }
  void VLine1Click() { StyleItemClick(2); }
  void Regular1Click() { StyleItemClick(3); }
  void Peak1Click() { StyleItemClick(4); }
  void Scroll1Click() { StyleItemClick(5); }

  // The preference menu (right click on the face): fonts, help and the large player.
  void preferencePopup();
  void FontsClick();
  void FontDialogApply() { ApplyFonts(); }
  void ApplyFonts();
  void HelpClick();
  void BigPlayerClick();
  void TDSClick() {}
  // Runs the font dialog on Font; Apply is called for its Apply button. True for OK.
  using TFontDialogRunner = std::function<bool(QFont& Font, const std::function<void(const QFont&)>& Apply)>;
  void SetFontDialogRunner(TFontDialogRunner Runner) { FFontDialog = std::move(Runner); }
  QFont FontDialogFont;

  // Seams for what would otherwise ask the user or read tags.
  void SetDialogRunner(TFileDialogRunner Runner) { FDialogRunner = std::move(Runner); }
  // Answers a Yes/No question: true for Yes.
  void SetQuestion(std::function<bool(const std::string& Text)> Ask) { FAsk = std::move(Ask); }
  void SetMessage(std::function<void(const std::string& Text)> Show) { FShowMessage = std::move(Show); }
  void SetTagReader(TSongTagReader Reader) { FReadTags = std::move(Reader); }
  // What ends the program once the player has shut down; the application's quit when unset.
  void SetQuit(std::function<void()> Quit) { FQuit = std::move(Quit); }

  // What the playlist window asks of the player.
  void SetCDDrive(char Letter) override { FControl->SetCDDrive(Letter); }
  int CurrentIndex() const override { return FControl->CurrentIndex(); }
  void SetCurrentIndex(int Value) override { FControl->SetCurrentIndex(Value); }
  bool PlayRequested() const override { return FControl->PlayRequested(); }
  void SetPlayRequested(bool Value) override { FControl->SetPlayRequested(Value); }
  bool StopExpected() const override { return FControl->StopExpected(); }
  void SetStopExpected(bool Value) override { FControl->SetStopExpected(Value); }
  void StopClick() override { btnStopClick(); }
  void NextClick() override { btnNextClick(); }
  void StopForNewPlayList() override { FControl->StopForNewPlayList(); }
  void SetSongLabel(const std::string& Text) override { FControl->SetSongLabel(Text); }
  std::string CommandLineText() const override { return commandLine->text().toStdString(); }
  std::vector<std::string> OpenDialogFiles() const override { return PlayerOpenDialog.Files; }
  std::vector<std::string> DroppedNames() const override;
  void PlayListWindowClosed() override;
  TDragState& DragState() override { return FDrag; }
  const QFont* DialogFont() const override { return &FontDialogFont; }
  bool PlayerKey(int Key, int Modifiers) override;

  // What the settings file keeps.
  int Volume() const override { return FControl->Volume(); }
  void SetVolume(int Value) override { FControl->SetVolume(Value); }
  int Balance() const override { return FControl->Balance(); }
  void SetBalance(int Value) override { FControl->SetBalance(Value); }
  int BandGain(int Band) const override { return FControl->BandGain(Band); }
  void SetBandGain(int Band, int Gain) override { FControl->SetBandGain(Band, Gain); }
  int SpectrumStyle() const override { return FSpectrumStyle; }
  void SelectSpectrumStyle(int Style) override;
  void RunTDS() override { TDSClick(); }
  bool SurroundOn() const override { return false; }
  bool RepeatOn() const override { return FPlayList.RepeatOn(); }
  std::string PlayListName() const override { return FPlayList.PlayListName(); }
  std::vector<std::string> PlayListItems() const override { return FPlayList.PlayListItems(); }

  // State: the controller's; keys and desktop remotes drive the player through it.
  TPlaybackController& Controller() { return *FControl; }
  bool FileMode() const { return FControl->FileMode(); }
  char CDDrive() const { return FControl->CDDrive(); }
  bool TimerSuspended() const { return FControl->Display().TimerSuspended; }
  bool Framed() const { return FFramed; }
  const std::string& PictureFolder() const { return FPictureFolder; }

  TMMBitmapList MMBitmapList2;
  // Null until made: the event filter compares against them while the controls are built.
  TMMPanelFill* MMPanelFill1 = nullptr;
  QWidget* MMSpectrum1 = nullptr;
  QMenu* SpectPopUp = nullptr;
  // By style value: Dot1, Line1, VLine1, Regular1, Peak1, Scroll1.
  std::array<QAction*, 6> StyleItems{};
  QMenu* preference = nullptr;
  QAction* Fonts1;
  QAction* Help1;
  QAction* BigPlayer1;
  TMMBitmapButton* btnPrevious;
  TMMBitmapButton* btnPlay;
  TMMBitmapButton* btnPause;
  TMMBitmapButton* btnStop;
  TMMBitmapButton* btnNext;
  TMMBitmapButton* eject;
  TMMBitmapLabel* SongLabel;
  QLabel* JSongLabel = nullptr;
  TMMBitmapLabel* CTime;
  TMMBitmapLabel* SampleRate;
  TMMBitmapLabel* KHZLabel;
  TMMBitmapLabel* LayerLabel;
  TMMBitmapLabel* LayerNo;
  TMMBitmapButton* ModeLabel;
  TMMBitmapSlider* PlayProgress;
  TMMBitmapSlider* PanningControl;
  TMMBitmapSlider* VolumeControl;
  // Band 0 (64 Hz) to band 6 (16.5 kHz), left to right; each slider's tag is its band.
  std::array<TMMBitmapSlider*, 7> BandSliders{};
  TMMBitmapLabel* MMBitmapLabel11;
  TMMBitmapLabel* MMBitmapLabel10;
  TMMBitmapLabel* MMBitmapLabel9;
  TMMBitmapButton* btnPL;
  TMMBitmapButton* TDS;
  TMMBitmapButton* MinimizeButton;
  TMMBitmapButton* KillButton;
  QLabel* commandLine;
  QListWidget* DropList;
  QTimer SongTrackTimer;
  QTimer CommandLineDetector;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void CreateSoundControls();
  void CreateSpectrum();
  void CreateSpectPopUp();
  void StyleItemClick(int Value);
  void CreatePreferenceMenu();
  void ConnectHandlers();
  void FormCreate();
  TMMBitmapButton* MakeButton(int Index, QRect Where, const char* Hint);
  TMMBitmapLabel* MakeLabel(QPoint At, const QString& Caption);

  void JoinController();
  void Render();
  QString SongLabelHint() const;
  std::string ShowSongTags(const TSongTags* Tags);
  void ShowPicture(const std::string& Path);
  bool FileIsPresent(const std::string& Path) const;
  std::string LogoPath() const;
  void Shutdown();
  void AddCommandLineItems();
  void ShowNotValidMedia();

  IPlayerEngine& FEngine;
  IPlayerPlayList& FPlayList;
  std::unique_ptr<TPlaybackController> FControl;
  int FWheelRemainder = 0;  // eighths of a degree not yet a whole notch
  bool FFramed = false;
  bool FShutDown = false;
  int FSpectrumStyle = 3;  // bars
  TMMDisplayFeed* FSpectrumFeed = nullptr;
  TDragState FDrag;
  QPixmap FSongImage;
  std::string FPictureFolder;
  std::string FMessageFile;
  std::vector<std::string> FCommandLineItems;
  TFileDialog PlayerOpenDialog;
  TFileDialogRunner FDialogRunner;
  std::function<bool(const std::string&)> FAsk;
  std::function<void(const std::string&)> FShowMessage;
  TSongTagReader FReadTags;
  TFontDialogRunner FFontDialog;
  std::function<void()> FQuit;
};

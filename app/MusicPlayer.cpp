/*
 * Builds the player's frameless skinned face, wires its buttons, sliders and timers to handlers,
 * and hands playback to a TPlaybackController it owns over the engine and playlist given to the
 * constructor. Construction runs in a fixed order: skin bitmaps, controls, sound controls,
 * controller, handlers, FormCreate, then joining the controller. Once the event loop runs, a
 * single-shot timer loads the settings and acts on the command line. Later names arrive through
 * WMCopyData from another copy or WMDropFiles from drops. Closing saves once, shuts the controller
 * down and quits; the destructor detaches every callback.
 */
#include "app/MusicPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>

#include "app/BringToFront.h"
#include "app/CentreOnScreen.h"
#include "app/CommandLineItems.h"
#include "app/HelpPage.h"
#include "control/FolderSongs.h"
#include "control/MediaKind.h"
#include "app/PlayerKeys.h"
#include "app/PlayerSpectrum.h"
#include "app/ShippedLogo.h"
#include "app/MessageTexts.h"
#include "dsp/Equalizer.h"
#include "platform/fs/PrivateFolder.h"
#include "platform/shell/InstallFolder.h"
#include "skin/SkinArtwork.h"
#include "app/Tooltips.h"
#include "app/settings/SongFont.h"
#include "app/settings/SpectrumStyle.h"
#include "app/tags/SongTag.h"
#include "app/tags/SongTagFields.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"

namespace {

// The hint of each band's slider, band 0 to band 6.
constexpr const char* kBandHints[kBandCount] = {"64Hz", "260Hz", "1KHz", "2KHz", "4KHz", "8.3KHz", "16.5KHz"};

constexpr const char* kPlayerTitle = "Tarq Player";

// Notches of 120 eighths of a degree; a fine-grained wheel adds up to whole ones.
int WheelNotches(QWheelEvent* Event, int& Remainder) {
  // For example, two fine steps of 60 give 0 notches and then 1; a turn of -200 gives -1 and
  // leaves -80, since the division truncates toward zero.
  Remainder += Event->angleDelta().y();
  const int Notches = Remainder / 120;
  Remainder -= Notches * 120;
  return Notches;
}

}  // namespace

// FEngine and FPlayList are references, so both must outlive this window; the destructor still
// calls into them.
TMusicPlayer::TMusicPlayer(IPlayerEngine& Engine, IPlayerPlayList& PlayList, QWidget* Parent)
    : QWidget(Parent), FEngine(Engine), FPlayList(PlayList) {
  setWindowTitle(kPlayerTitle);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // The keys reach the face whichever of its controls was clicked last.
  setFocusPolicy(Qt::StrongFocus);
  // The stored face is taller; everything below this line is helper controls nobody sees.
  setFixedSize(kClientWidth, kClientHeight);
  CentreOnScreen(*this);
  // Every control created next points at this list for its pictures.
  MMBitmapList2.LoadFromBytes(PlayerSkinStream());
  CreateControls();
  CreateSoundControls();
  FControl = std::make_unique<TPlaybackController>(Engine, PlayList);
  ConnectHandlers();
  FormCreate();
  JoinController();
  Render();
  // Rewriting the tag of the song under the output would pull the data from under the decoder.
  SetPlayingFileQuery([this](const std::string& Name) { return FControl->IsPlayingFile(Name); });
}

TMusicPlayer::~TMusicPlayer() {
  // The chain may outlive the window and still report a stop while it winds down: the controller
  // lets go of its events before the face goes.
  FControl.reset();
  // Taking back the spectrum feed, the playlist's close callback and the playing-file query leaves
  // nothing pointing at the window being destroyed.
  FEngine.SetSpectrum(nullptr);
  FPlayList.OnWindowClosed = nullptr;
  SetPlayingFileQuery(nullptr);
  // The picture folder made in FormCreate goes with the window.
  RemovePrivateFolder(FPictureFolder);
}

TMMBitmapButton* TMusicPlayer::MakeButton(int Index, QRect Where, const char* Hint) {
  // Parented to the panel, which owns the button and deletes it with itself.
  auto* Button = new TMMBitmapButton(MMPanelFill1);
  // Without a frame style and without greying, the lit pictures of the skin show as drawn.
  Button->SetButtonStyle(bsNone);
  Button->SetAutoGray(false);
  Button->SetBitmapList(&MMBitmapList2);
  Button->SetBitmapIndex(Index);
  Button->SetBounds(Where.x(), Where.y(), Where.width(), Where.height());
  if (Hint != nullptr) Button->setToolTip(Hint);
  return Button;
}

TMMBitmapLabel* TMusicPlayer::MakeLabel(QPoint At, const QString& Caption) {
  auto* Label = new TMMBitmapLabel(MMPanelFill1);
  Label->SetBitmapList(&MMBitmapList2);
  Label->SetBitmapIndex(0);
  Label->SetBounds(At.x(), At.y(), 11, 6);
  Label->SetCaption(Caption);
  return Label;
}

void TMusicPlayer::CreateControls() {
  MMPanelFill1 = new TMMPanelFill(this);
  MMPanelFill1->SetBevelOuter(bvNone);
  MMPanelFill1->SetBitmapList(&MMBitmapList2);
  MMPanelFill1->SetBitmapIndex(3);
  MMPanelFill1->SetBounds(-1, -1, 311, 121);
  CreateSpectrum();
  CreatePreferenceMenu();
  btnPrevious = MakeButton(11, {11, 95, 21, 16}, "Previous song");
  btnPlay = MakeButton(kPlayUnlit, {33, 95, 22, 16}, "Play");
  // Pause gets no built-in hint, but LoadTooltips in FormCreate can still give it one from the
  // message file under "pause".
  btnPause = MakeButton(kPauseUnlit, {56, 95, 22, 16}, nullptr);
  btnStop = MakeButton(14, {79, 95, 22, 16}, "Stop");
  btnNext = MakeButton(15, {102, 95, 21, 16}, "Next song");
  eject = MakeButton(16, {126, 95, 20, 16}, "Add songs");
  // SongLabel is the skin's scrolling label; FormCreate hides it and shows JSongLabel, a plain
  // green-on-black QLabel, in its place.
  SongLabel = MakeLabel({158, 18}, "Tarq Music Player");
  SongLabel->SetNumChars(21);
  SongLabel->SetScrollSpeed(400);
  JSongLabel = new QLabel("Tarq Music Player", MMPanelFill1);
  JSongLabel->setGeometry(158, 14, 115, 16);
  JSongLabel->setStyleSheet("color: #00ff00; background: black;");
  JSongLabel->setMouseTracking(true);
  // The filter lets eventFilter rebuild this label's hint as the mouse enters or moves.
  JSongLabel->installEventFilter(this);
  CTime = MakeLabel({158, 30}, "0:00      0:00");
  CTime->SetNumChars(14);
  SampleRate = MakeLabel({158, 38}, "");
  KHZLabel = MakeLabel({175, 38}, "");
  KHZLabel->setToolTip("Frequency");
  LayerLabel = MakeLabel({202, 38}, "");
  LayerNo = MakeLabel({230, 38}, "");
  // A button used only as a picture: mouse events pass through it to the panel below.
  ModeLabel = MakeButton(5, {274, 16, 23, 10}, nullptr);
  ModeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  btnPL = MakeButton(kPlayListHidden, {272, 28, 28, 16}, "open play list editor");
  TDS = MakeButton(26, {248, 28, 25, 16}, "True Dimensional Sound");
  TDS->hide();
  MinimizeButton = MakeButton(23, {280, 3, 9, 9}, "Minimize");
  KillButton = MakeButton(24, {296, 3, 9, 9}, "Close");
  // Below the visible line.
  commandLine = new QLabel(this);
  commandLine->setGeometry(8, 130, 200, 16);
  DropList = new QListWidget(this);
  DropList->setGeometry(8, 150, 200, 60);
  // Out of sight, it must not take the keyboard from the face (it would eat the player's keys).
  DropList->setFocusPolicy(Qt::NoFocus);
}

void TMusicPlayer::CreateSpectrum() {
  // The same FSpectrumFeed is handed to the engine in FormCreate and taken back with nullptr in
  // the destructor.
  MMSpectrum1 = CreatePlayerSpectrum(MMPanelFill1, FSpectrumFeed);
  MMSpectrum1->setGeometry(14, 16, 128, 69);
  MMSpectrum1->setToolTip("Right click for more visual options");
  // Right-clicks on the spectrum reach eventFilter, which opens the style menu.
  MMSpectrum1->installEventFilter(this);
  CreateSpectPopUp();
}

void TMusicPlayer::CreateSoundControls() {
  auto Slider = [this](int Track, int Thumb, QRect Where, TMMOrientation Orientation, int Min, int Max, int Pos) {
    return CreateBitmapSlider(MMPanelFill1, &MMBitmapList2, Track, Thumb, Where, Orientation, Min, Max, Pos);
  };
  PlayProgress = Slider(19, 1, {158, 49, 109, 7}, orHorizontal, 0, 0, 0);
  PlayProgress->SetHandCursor(true);
  PlayProgress->installEventFilter(this);
  // Panning is symmetric around 0, volume runs 0 to 32768 starting at half, and each band runs -16
  // to 16 starting flat; the three labels below carry the end and middle band values as captions.
  PanningControl = Slider(18, 9, {284, 54, 21, 7}, orHorizontal, -16384, 16384, 0);
  VolumeControl = Slider(17, 1, {288, 68, 15, 32}, orVertical, 0, 32768, 16384);
  for (int i = 0; i < kBandCount; ++i) {
    // Bands sit 10 pixels apart from x 186, so band 6 starts at 246.
    BandSliders[i] = Slider(20, 10, {186 + 10 * i, 63, 10, 35}, orVertical, -16, 16, 0);
    BandSliders[i]->SetTransparentColor(clBlack);
    BandSliders[i]->setToolTip(kBandHints[i]);
  }
  MMBitmapLabel11 = MakeLabel({167, 64}, "+16");
  MMBitmapLabel11->setToolTip("Increase all");
  MMBitmapLabel10 = MakeLabel({176, 78}, "0");
  MMBitmapLabel10->setToolTip("Reset");
  MMBitmapLabel9 = MakeLabel({167, 92}, "-16");
  MMBitmapLabel9->setToolTip("Decrease all");
  for (auto* Label : {MMBitmapLabel11, MMBitmapLabel10, MMBitmapLabel9}) Label->setCursor(Qt::PointingHandCursor);
}

void TMusicPlayer::ConnectHandlers() {
  auto On = [](TMMCustomBitmapListControl* Control, std::function<void()> Handler) {
    // The sender is ignored, and each call replaces any earlier OnClick of that control.
    Control->OnClick = [Handler](TComponent*) { Handler(); };
  };
  On(btnPrevious, [this] { btnPreviousClick(); });
  On(btnPlay, [this] { btnPlayClick(); });
  On(btnPause, [this] { btnPauseClick(); });
  On(btnStop, [this] { btnStopClick(); });
  On(btnNext, [this] { btnNextClick(); });
  On(eject, [this] { btnOpenClick(); });
  On(btnPL, [this] { btnPLClick(); });
  On(MinimizeButton, [this] { MinimizeButtonClick(); });
  On(KillButton, [this] { KillForm(); });
  On(MMBitmapLabel11, [this] { MMBitmapLabel11Click(); });
  On(MMBitmapLabel10, [this] { MMBitmapLabel10Click(); });
  On(MMBitmapLabel9, [this] { MMBitmapLabel9Click(); });
  On(MMPanelFill1, [this] { MMPanelFill1Click(); });
  MMPanelFill1->OnMouseDown = [this](TComponent*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    // Dragging the panel moves the window, and FDrag records whether it moved so that
    // MMPanelFill1Click can tell a drag from a click.
    DragMouseDown(FDrag, X, Y);
  };
  MMPanelFill1->OnMouseMove = [this](TComponent*, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
    DragMouseMove(FDrag, *this, X, Y);
  };
  MMPanelFill1->OnMouseUp = [this](TComponent*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    DragMouseUp(FDrag);
  };
  PlayProgress->OnTrack = [this](TComponent*) { PlayProgressTrack(); };
  PlayProgress->OnTrackEnd = [this](TComponent*) { PlayProgressTrackEnd(); };
  VolumeControl->OnChange = [this](TComponent*) { VolumeControlChange(); };
  VolumeControl->OnTrack = [this](TComponent*) { VolumeControlTrack(); };
  VolumeControl->OnTrackEnd = [this](TComponent*) { SoundControlTrackEnd(); };
  PanningControl->OnChange = [this](TComponent*) { PanningControlChange(); };
  PanningControl->OnTrack = [this](TComponent*) { PanningControlTrack(); };
  PanningControl->OnTrackEnd = [this](TComponent*) { SoundControlTrackEnd(); };
  // Band is captured by value, so each slider's change reports that slider.
  for (auto* Band : BandSliders) Band->OnChange = [this, Band](TComponent*) { EQChange(Band); };
  SongTrackTimer.setInterval(50);
  QObject::connect(&SongTrackTimer, &QTimer::timeout, [this] { MMHiTimerTimer(); });
  CommandLineDetector.setInterval(50);
  // Single-shot and started at the end of FormCreate, so the command line is handled once, 50 ms
  // after the event loop begins.
  CommandLineDetector.setSingleShot(true);
  QObject::connect(&CommandLineDetector, &QTimer::timeout, [this] { ProcessCommandLine(); });
  // The playlist reports its window closing, so the toggle button goes back to hidden.
  FPlayList.OnWindowClosed = [this] { PlayListWindowClosed(); };
}

void TMusicPlayer::FormCreate() {
  FMessageFile = MessageFile();
  // The Help menu opens the guide from the installation folder; the first start puts it there,
  // and the logo for songs without a picture.
  if (const std::string Folder = GetInstallFolder(); !Folder.empty()) {
    // The results are ignored, so a missing guide or logo does not stop the start.
    EnsureHelpPage(Folder);
    EnsureLogo(Folder);
  }
  SongLabel->setEnabled(false);
  SongLabel->hide();
  JSongLabel->setEnabled(true);
  JSongLabel->show();
  LoadTooltips({{"previous", btnPrevious}, {"play", btnPlay}, {"pause", btnPause}, {"stop", btnStop},
                {"next", btnNext}, {"pl", btnPL}, {"eject", eject}, {"TDS", TDS}, {"option", MMSpectrum1},
                {"min", MinimizeButton}, {"close", KillButton}});
  // The font comes from the message file, not the settings file; closeEvent writes it back there.
  FontDialogFont = ToQFont(LoadFontSettings(FMessageFile));
  JSongLabel->setFont(FontDialogFont);
  FEngine.SetSpectrum(FSpectrumFeed);
  setAcceptDrops(true);
  PlayerOpenDialog.Kind = fdOpen;
  PlayerOpenDialog.Title = "Add songs";
  PlayerOpenDialog.Filter =
      "Music files|*.mp?;*.wav;*.cda;*.flac;*.ogg;*.oga;*.opus;*.spx;*.m4a;*.m4b;"
      "*.mp4;*.aac;*.alac;*.aif;*.aiff;*.aifc;*.wv;*.ape;*.wma;*.asf|MP3, WAV, and CDA files|*.mp?;*.wav;*.cda"
      "|Tarq Playlist files (*.pl)|*.pl|Winamp Playlist files (*.m3u)|*.m3u"
      "|Other playlist files (*.m3u8, *.pls, *.xspf, *.cue)|*.m3u8;*.pls;*.xspf;*.cue";
  PlayerOpenDialog.DefaultExt = "mp3";
  PlayerOpenDialog.MultiSelect = true;
  // Default runner: Qt's file dialog, parented to this window.
  FDialogRunner = [this](TFileDialog& Dialog) { return RunQtFileDialog(this, Dialog); };
  FReadTags = ReadSongTagFields;
  // Song pictures go into this private folder, which the destructor removes.
  FPictureFolder = MakePrivateFolder("tarq-picture");
  CommandLineDetector.start();
}

std::string TMusicPlayer::LogoPath() const { return LogoPathIn(GetInstallFolder()); }

void TMusicPlayer::SelectSpectrumStyle(int Style) {
  // Every style item is unchecked before StyleItemClick applies the style's value.
  for (QAction* Item : StyleItems) Item->setChecked(false);
  StyleItemClick(SpectrumStyleFor(Style).Value);
}

// ---- Window behaviour ----

void TMusicPlayer::MMPanelFill1Click() {
  // When the press moved the window, this click is swallowed and the flag reset, so a drag never
  // toggles the frame.
  if (FDrag.FDragMoved) {
    FDrag.FDragMoved = false;
    return;
  }
  // The client area keeps its place on the screen; the title bar appears above it or goes.
  const QRect Client = geometry();
  FFramed = !FFramed;
  // Changing the window flags hides a shown window, hence WasVisible and the show() again;
  // setGeometry puts the client rectangle back where it was.
  const bool WasVisible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, !FFramed);
  // Framed, the skin's own minimise and close buttons take index -1; frameless, they show pictures
  // 23 and 24 again.
  MinimizeButton->SetBitmapIndex(FFramed ? -1 : 23);
  KillButton->SetBitmapIndex(FFramed ? -1 : 24);
  setGeometry(Client);
  if (WasVisible) show();
  setAcceptDrops(true);
}

void TMusicPlayer::MinimizeButtonClick() {
  // Minimises every visible top-level window, the playlist window included.
  for (QWidget* Window : QApplication::topLevelWidgets())
    if (Window->isVisible()) Window->showMinimized();
}

void TMusicPlayer::btnPLClick() {
  // The button's picture index doubles as the state; any other index leaves the click without
  // effect.
  if (btnPL->BitmapIndex() == kPlayListHidden) {
    FPlayList.ShowWindow(true);
    btnPL->SetBitmapIndex(kPlayListShown);
  } else if (btnPL->BitmapIndex() == kPlayListShown) {
    FPlayList.ShowWindow(false);
    btnPL->SetBitmapIndex(kPlayListHidden);
  }
}

void TMusicPlayer::BringBack() {
  BringToFront(*this);
  // The playlist window comes back only when the button says it was shown.
  if (btnPL->BitmapIndex() == kPlayListShown) FPlayList.ShowWindow(true);
}

void TMusicPlayer::PlayListWindowClosed() { btnPL->SetBitmapIndex(kPlayListHidden); }

bool TMusicPlayer::PlayerKey(int Key, int Modifiers) {
  // btnOpenClick is handed in as the action for keys that add songs.
  return RunPlayerKey(*FControl, Key, Qt::KeyboardModifiers(Modifiers), [this] { btnOpenClick(); });
}

void TMusicPlayer::keyPressEvent(QKeyEvent* Event) {
  // A key RunPlayerKey does not take goes on to QWidget.
  if (!PlayerKey(Event->key(), Event->modifiers())) QWidget::keyPressEvent(Event);
}

void TMusicPlayer::wheelEvent(QWheelEvent* Event) {
  // The remainder is shared with the progress bar's wheel, so partial turns carry over between
  // volume and seeking.
  WheelVolume(*FControl, WheelNotches(Event, FWheelRemainder));
  Event->accept();
}

bool TMusicPlayer::eventFilter(QObject* Watched, QEvent* Event) {
  // Over the progress bar the wheel seeks instead, and returning true keeps the window from also
  // changing the volume.
  if (Watched == PlayProgress && Event->type() == QEvent::Wheel) {
    WheelSeek(*FControl, WheelNotches(static_cast<QWheelEvent*>(Event), FWheelRemainder));
    return true;
  }
  if (Watched == JSongLabel && (Event->type() == QEvent::MouseMove || Event->type() == QEvent::Enter))
    JSongLabel->setToolTip(SongLabelHint());
  if ((Watched == MMSpectrum1 || Watched == MMPanelFill1) && Event->type() == QEvent::MouseButtonPress) {
    auto* Mouse = static_cast<QMouseEvent*>(Event);
    if (Mouse->button() == Qt::RightButton) {
      QMenu* Menu = Watched == MMSpectrum1 ? SpectPopUp : preference;
      // The menu's own handler runs first, then the menu opens at the cursor's screen position.
      if (Menu == SpectPopUp) SpectPopUpPopup(); else preferencePopup();
      Menu->popup(Mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- Start-up and ending ----

void TMusicPlayer::SetCommandLine(const std::vector<std::string>& Items) {
  FCommandLineItems = Items;
  // Only the first item goes to the label; the full list stays in FCommandLineItems.
  commandLine->setText(Items.empty() ? QString() : QString::fromStdString(Items.front()));
  // Whether a command line was given at all.
  commandLine->setProperty("AutoSize", !Items.empty());
}

void TMusicPlayer::ProcessCommandLine() {
  // Stopping the single-shot timer also covers a direct call.
  CommandLineDetector.stop();
  // Every start takes the user's settings: the command line only decides what plays.
  LoadSettings(*this, GetInstallFolder());
  // Without a command line, the start ends after the settings are loaded.
  if (!commandLine->property("AutoSize").toBool()) return;
  // Several items go through AddCommandLineItems; only a single name is judged by its kind here.
  if (FCommandLineItems.size() > 1) {
    AddCommandLineItems();
    return;
  }
  const std::string Name = commandLine->text().toStdString();
  // A folder is treated like a song, so AddCommandLineFile adds its songs. For example "a.mp3"
  // plays at once, "list.pl" plays only when it opened, and "a.txt" shows the not-valid message.
  switch (IsFolder(Name) ? mkWave : GetMediaKind(Name)) {  // a folder adds its songs
    case mkWave:
    case mkMpeg:
    case mkCodec:
    case mkCueTrack:
    case mkCDTrack:
      FPlayList.AddCommandLineFile(Name);
      btnPlayClick();
      break;
    case mkPlayList:
      if (FPlayList.OpenPlayList(Name, true)) btnPlayClick();
      break;
    default:
      ShowNotValidMedia();
      break;
  }
}

void TMusicPlayer::WMCopyData(const std::vector<std::string>& Names) {
  // Before is kept to find where the handed-over names start in the list.
  const std::vector<std::string> Before = FPlayList.PlayListItems();
  DropList->clear();
  for (const std::string& Name : Names) DropList->addItem(QString::fromStdString(Name));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FPlayList.AddDroppedFiles(Names);
  QApplication::restoreOverrideCursor();
  // For example, a list of 5 with 2 names appended plays from 5; a playlist that replaced it with
  // 8 items plays from 7.
  if (FPlayList.ItemCount() == 0) return;
  // The first name handed over plays. A playlist among them replaces the list, which then
  // plays from its last item, as a single handed-over name always did.
  FControl->PlayAddedFrom(FirstAppended(Before, FPlayList.PlayListItems()).value_or(FPlayList.ItemCount() - 1));
}

void TMusicPlayer::WMDropFiles(const std::vector<std::string>& Names) {
  const int OldCount = FPlayList.ItemCount();
  DropList->clear();
  std::vector<std::string> Kept;
  for (const std::string& Name : Names) {
    // Names longer than 260 characters, and names that are neither a known kind nor a folder, are
    // dropped; only kept names reach DropList and the playlist.
    if (Name.size() > 260 || (GetMediaKind(Name) == mkUnknown && !IsFolder(Name))) continue;
    Kept.push_back(Name);
    DropList->addItem(QString::fromStdString(Name));
  }
  if (Kept.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FPlayList.AddDroppedFiles(Kept);
  QApplication::restoreOverrideCursor();
  // When the controller reports that a play is already requested, nothing more is started.
  if (FControl->PlayRequested()) return;
  // A list that was empty starts through the play button; otherwise play starts at the first added
  // item, for example index 3 when 3 were there before.
  if (OldCount == 0) {
    btnPlayClick();
    return;
  }
  FControl->PlayAddedFrom(OldCount);
}

void TMusicPlayer::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TMusicPlayer::dropEvent(QDropEvent* Event) {
  std::vector<std::string> Names;
  for (const QUrl& Url : Event->mimeData()->urls())
    if (Url.isLocalFile()) Names.push_back(Url.toLocalFile().toStdString());
  // Non-local URLs are skipped, and the drop is accepted even when none remain; WMDropFiles then
  // returns on the empty list.
  Event->acceptProposedAction();
  WMDropFiles(Names);
}

std::vector<std::string> TMusicPlayer::DroppedNames() const {
  std::vector<std::string> Names;
  // DropList holds the names of the last hand-over, or those kept from the last drop.
  for (int i = 0; i < DropList->count(); ++i) Names.push_back(DropList->item(i)->text().toStdString());
  return Names;
}

void TMusicPlayer::KillForm() { close(); }

void TMusicPlayer::closeEvent(QCloseEvent* Event) {
  // FShutDown makes saving happen once; a close after Shutdown only accepts.
  if (!FShutDown) {
    SaveSettings(*this, GetInstallFolder());
    // The stored colour is read back and kept, since only the font itself comes from the label.
    SaveFontSettings(FMessageFile, FromQFont(JSongLabel->font(), LoadFontSettings(FMessageFile).Color));
    Shutdown();
  }
  Event->accept();
}

void TMusicPlayer::Shutdown() {
  // Set first, so a close event raised while quitting skips saving.
  FShutDown = true;
  FControl->Shutdown();
  // FQuit, when set, takes the place of quitting the application.
  if (FQuit)
    FQuit();
  else
    QApplication::quit();
}

/*
 * Drives the playlist window through button clicks, keys, drop and mouse events and direct calls,
 * then checks its items, the text of its rows, the name label, the panels and what the fake player
 * and detail window were told.
 */
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "PlayListFixture.h"
#include "control/MediaKind.h"

namespace {

using TItems = std::vector<std::string>;

TEST_F(PlayListTest, LayoutAsStored) {
  EXPECT_EQ(List->windowTitle(), "Playlist");
  EXPECT_EQ(List->size(), QSize(389, 389));
  const struct {
    TMMBitmapButton* Button;
    QRect Bounds;
    int Bitmap;
  } Buttons[] = {
      {List->btnNew, {9, 4, 25, 25}, 9},          {List->btnOpen, {41, 4, 25, 25}, 10},
      {List->btnSave, {72, 4, 25, 25}, 7},        {List->btnSaveAs, {104, 4, 25, 25}, 14},
      {List->btnNameOrder, {136, 4, 25, 25}, 13}, {List->btnRandomOrder, {168, 4, 25, 25}, 11},
      {List->btnReverseOrder, {200, 4, 25, 25}, 12}, {List->btnLength, {232, 4, 25, 25}, 8},
      {List->btnRepeat, {8, 4, 48, 25}, 0},       {List->btnAdd, {63, 4, 25, 25}, 6},
      {List->btnCut, {90, 4, 25, 25}, 3},         {List->btnCopy, {117, 4, 25, 25}, 5},
      {List->btnPaste, {144, 4, 25, 25}, 4},      {List->btnUp, {360, 356, 22, 10}, 16},
      {List->btnDown, {360, 369, 22, 10}, 15},    {List->btnUndo, {114, 491, 25, 25}, 2},
  };
  // Each button is checked for bounds, bitmap index and a bitmap that loaded; its tooltip names
  // the button when one fails.
  for (const auto& B : Buttons) {
    EXPECT_EQ(B.Button->geometry(), B.Bounds) << B.Button->toolTip().toStdString();
    EXPECT_EQ(B.Button->BitmapIndex(), B.Bitmap) << B.Button->toolTip().toStdString();
    EXPECT_TRUE(B.Button->BitmapValid());
  }
  EXPECT_EQ(List->FilePanel->geometry(), QRect(5, 156, 268, 33));
  EXPECT_EQ(List->EditPanel->geometry(), QRect(5, 354, 177, 33));
  EXPECT_EQ(List->Panel2->geometry(), QRect(5, 332, 380, 20));
  EXPECT_EQ(List->PlayListBox->geometry(), QRect(5, 192, 380, 135));
  EXPECT_EQ(List->Detail->geometry(), QRect(312, 158, 73, 25));
  EXPECT_EQ(List->Detail->text(), "File &Info");
  EXPECT_EQ(List->PageControl->geometry(), QRect(160, 24, 225, 129));
  EXPECT_EQ(List->PageControl->currentWidget(), List->Comment);
  EXPECT_EQ(List->ImagePanel->geometry(), QRect(5, 8, 145, 145));
  // Undo lies below the visible client area; the time panels sit in view, clear of the others.
  EXPECT_GE(List->btnUndo->geometry().top(), List->height());
  // The casts give the initializer list a single element type.
  for (QWidget* Panel : {static_cast<QWidget*>(List->SelectedTimePanel), static_cast<QWidget*>(List->TotalTimePanel)}) {
    EXPECT_TRUE(List->rect().contains(Panel->geometry()));
    for (QWidget* Other : {static_cast<QWidget*>(List->EditPanel), static_cast<QWidget*>(List->btnUp),
                           static_cast<QWidget*>(List->btnDown), static_cast<QWidget*>(List->Panel2),
                           static_cast<QWidget*>(List->PlayListBox)})
      EXPECT_FALSE(Panel->geometry().intersects(Other->geometry()));
  }
  EXPECT_EQ(List->btnUndo->toolTip(), "Undo previous action");
  // Hints come from the message file written on first start.
  EXPECT_EQ(List->btnLength->toolTip(), "Sort play list by length");
  EXPECT_EQ(List->btnAdd->toolTip(), "Add songs");
  EXPECT_TRUE(std::filesystem::exists(Dir / "home/EMsg.ini"));
  // Rows are 18 pixels high.
  Fill({"/a.mp3", "/b.mp3"});
  EXPECT_EQ(List->PlayListBox->visualItemRect(List->PlayListBox->item(1)).top() -
                List->PlayListBox->visualItemRect(List->PlayListBox->item(0)).top(),
            18);
}

TEST_F(PlayListTest, AddShowsNumberedFileNamesAndNamesANewListUntitled) {
  Fill({"/music/one.mp3", "C:\\Old\\two.wav"});
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Title, "Add Songs");
  EXPECT_EQ(Asked[0].Filter,
            "Music files|*.mp?;*.wav;*.cda;*.flac;*.ogg;*.oga;*.opus;*.spx;*.m4a;*.m4b;*.mp4;*.aac;*.alac;*.aif;"
            "*.aiff;*.aifc;*.wv;*.ape;*.wma;*.asf|Mp3, Wav, and CDA files|*.mp?;*.wav;*.cda");
  EXPECT_TRUE(Asked[0].MultiSelect);
  // Rows show a running number and the part after the last slash or backslash, so Windows-style
  // paths show too.
  EXPECT_EQ(Rows(), (TItems{"1. one.mp3", "2. two.wav"}));
  EXPECT_EQ(Label(), "Untitled");

  // These two calls take their names from the player fake rather than a dialog and append them
  // after the existing items.
  Player.DialogFiles = {"/p/three.mp3"};
  List->AddDialogFiles(true);
  Player.CommandLine = "/cmd/four.wav";
  List->AddCommandLineFile();
  EXPECT_EQ(List->Items(), (TItems{"/music/one.mp3", "C:\\Old\\two.wav", "/p/three.mp3", "/cmd/four.wav"}));
  EXPECT_EQ(Rows().back(), "4. four.wav");

  // A cancelled Add dialog adds nothing.
  Answers.push_back(Cancel());
  Click(List->btnAdd);
  EXPECT_EQ(List->ItemCount(), 4);
}

TEST_F(PlayListTest, NextAndPreviousAtTheEnds) {
  Fill({"a", "b", "c"});
  Click(List->btnRepeat);
  ASSERT_TRUE(List->RepeatOn());

  List->SetCursor(3);  // the last item is playing
  List->PlayListBox->item(2)->setSelected(true);
  // With repeat on and the cursor past the last item, Next wraps to index 0, selects only that row
  // and leaves the cursor at 1, one past the item handed out.
  THandOut next = Next(*List);
  EXPECT_EQ(next.Name, "a");
  EXPECT_EQ(next.Index, 0);
  EXPECT_TRUE(next.FileMode);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(List->Cursor(), 1);

  // The first item is playing: Previous wraps to the last.
  THandOut previous = Previous(*List);
  EXPECT_EQ(previous.Name, "c");
  EXPECT_EQ(previous.Index, 2);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(List->Cursor(), 0);  // 3 mod 3

  // With the cursor at 0, Previous hands out item n - 2.
  previous = Previous(*List);
  // From cursor 0 with three items, index 3 - 2 = 1 is handed out and the cursor becomes 2.
  EXPECT_EQ(previous.Name, "b");
  EXPECT_EQ(previous.Index, 1);
  EXPECT_EQ(List->Cursor(), 2);

  // Repeat off: the end-of-list marker both ways.
  Click(List->btnRepeat);
  ASSERT_FALSE(List->RepeatOn());
  List->SetCursor(3);
  next = Next(*List);
  // Without repeat the end marker is the name "0": Next gives index 0 and Previous index -1.
  EXPECT_EQ(next.Name, "0");
  EXPECT_EQ(next.Index, 0);
  List->SetCursor(1);
  previous = Previous(*List);
  EXPECT_EQ(previous.Name, "0");
  EXPECT_EQ(previous.Index, -1);
}

TEST_F(PlayListTest, HandOutNeverReachesPastTheList) {
  Click(List->btnRepeat);
  THandOut out = Next(*List);  // empty list with repeat: nothing changes
  EXPECT_EQ(out.Name, "unset");
  out = Previous(*List);
  // Previous on an empty list gives the end marker even with repeat on.
  EXPECT_EQ(out.Name, "0");

  Fill({"only"});
  List->SetCursor(0);
  EXPECT_EQ(Previous(*List).Name, "only");  // n - 2 would be -1

  Click(List->btnRepeat);  // off
  Fill({"two", "three", "four", "five"});
  // Cursor 5 lies past the four rows about to be cut, leaving only five.
  List->SetCursor(5);
  Select({0, 1, 2, 3});
  Click(List->btnCut);
  ASSERT_EQ(List->ItemCount(), 1);
  EXPECT_EQ(Previous(*List).Name, "five");  // cursor 5 after the list shrank to one item
}

TEST_F(PlayListTest, CDItemsHandOutTheirTrackAndDrive) {
  Fill({"/a.mp3", "e:\\Track12.cda", "D:\\Track7.cda"});
  List->SetCursor(1);
  THandOut out = Next(*List);
  // The track number is one-based in the name and zero-based in Index, so Track12 gives 11; the
  // drive letter is uppercased before the player gets it.
  EXPECT_EQ(out.Name, "e:\\Track12.cda");
  EXPECT_FALSE(out.FileMode);
  EXPECT_EQ(out.Index, 11);
  EXPECT_EQ(Player.CDDrive, 'E');
  out = Next(*List);
  EXPECT_EQ(out.Index, 6);
  EXPECT_EQ(Player.CDDrive, 'D');
  // These take a zero-based row: row 2 is D:\Track7.cda, row 0 an MP3, and row 3 is past the end.
  EXPECT_TRUE(List->IsCDItem(2));
  EXPECT_FALSE(List->IsCDItem(0));
  EXPECT_FALSE(List->IsCDItem(3));
  EXPECT_EQ(List->GetItemDrive(1), 'E');
  EXPECT_EQ(List->GetItemTrack(1), 11);
  // Without a drive the rows still show.
  EXPECT_EQ(Rows(), (TItems{"1. a.mp3", "2. Track 12 (E:\\) ", "3. Track 7 (D:\\) "}));
}

TEST_F(PlayListTest, CDRowsPointTheReaderAtEachNewDrive) {
  // Drive D has one 4-minute track, drive E a 3-minute and a 1-minute track; building the window
  // reads D's table once.
  MakeWithDrives({{Msf(4, 0, 0)}, {Msf(3, 0, 0), Msf(1, 0, 0)}});
  EXPECT_EQ(List->CDDriveLetter(), "D");
  EXPECT_EQ(Reader->TOCReads, 1);
  // The lowercase d still matches drive D.
  Fill({"F:\\Track01.cda", "d:\\Track1.cda", "E:\\Track01.cda", "E:\\Track02.cda"});
  EXPECT_EQ(Rows(), (TItems{"1. Track 1 (F:\\) ", "2. Track 1 (D:\\) ", "3. Track 1 (E:\\) ", "4. Track 2 (E:\\) "}));
  // F (no such drive) once, D once, E once.
  EXPECT_EQ(Reader->TOCReads, 4);

  // Length order takes CD tracks from the tables of contents; tracks that are not there go last.
  Click(List->btnLength);
  // E's 1-minute track 2 comes first, then E's 3-minute track 1, then D's 4-minute track, and last
  // F, which has no table.
  EXPECT_EQ(List->Items(), (TItems{"E:\\Track02.cda", "E:\\Track01.cda", "d:\\Track1.cda", "F:\\Track01.cda"}));
}

TEST_F(PlayListTest, CutOfTwoMiddleRowsAndPasteAfterTheFirst) {
  Fill({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
  Select({1, 2});
  Click(List->btnCut);
  // Cut puts the selected items on the clipboard in list order and renumbers the rows left.
  EXPECT_EQ(List->ClipBoard(), (TItems{"/m/b.mp3", "/m/c.mp3"}));
  EXPECT_EQ(List->Items(), (TItems{"/m/a.mp3", "/m/d.mp3"}));
  EXPECT_EQ(Rows(), (TItems{"1. a.mp3", "2. d.mp3"}));

  // Paste inserts after the focused row.
  Focus(0);
  Click(List->btnPaste);
  EXPECT_EQ(List->Items(), (TItems{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}));
  EXPECT_EQ(Rows()[1], "2. b.mp3");

  // Copy leaves the list alone; paste with no focus puts the copies first.
  Select({3});
  Click(List->btnCopy);
  EXPECT_EQ(List->ClipBoard(), TItems{"/m/d.mp3"});
  EXPECT_EQ(List->ItemCount(), 4);
  List->PlayListBox->setCurrentItem(nullptr);
  Click(List->btnPaste);
  EXPECT_EQ(List->Items().front(), "/m/d.mp3");
  EXPECT_EQ(List->ItemCount(), 5);
}

TEST_F(PlayListTest, DeleteKeyCutsAndAnEmptiedListSaysSo) {
  Fill({"/m/a.mp3", "/m/b.mp3"});
  List->SaveDialog.FileName = "/lists/mine.pl";
  Select({0, 1});
  List->PlayListBox->setFocus();
  // Delete in the list box acts as Cut, so the clipboard fills.
  QTest::keyClick(List->PlayListBox, Qt::Key_Delete);
  EXPECT_EQ(List->ItemCount(), 0);
  EXPECT_EQ(List->ClipBoard().size(), 2u);
  // Emptying the list keeps the label on the save file name while the player's song label says the
  // list is empty.
  EXPECT_EQ(Label(), "/lists/mine.pl");
  EXPECT_EQ(Player.SongLabel, "Empty Play List!");
}

TEST_F(PlayListTest, UndoTogglesBetweenBeforeAndAfterTheLastEdit) {
  Fill({"a", "b", "c", "d"});
  const TItems before = List->Items();
  Select({1, 2});
  Click(List->btnCut);
  const TItems after = List->Items();
  // Each undo swaps the list with the snapshot from the last edit, so repeated undo toggles
  // between two states.
  List->btnUndoClick();
  EXPECT_EQ(List->Items(), before);
  EXPECT_EQ(Rows().size(), 4u);
  List->btnUndoClick();
  EXPECT_EQ(List->Items(), after);
  List->btnUndoClick();
  EXPECT_EQ(List->Items(), before);
  EXPECT_TRUE(Errors.empty());

  // A new list forgets the snapshots.
  Click(List->btnNew);
  List->btnUndoClick();
  EXPECT_EQ(List->ItemCount(), 0);
}

TEST_F(PlayListTest, AnUndoFileThatCannotBeWrittenStopsTheEditUntouched) {
  const std::string runtime = Path("run");
  std::filesystem::create_directories(runtime);
  // The runtime folder is changed only while Make builds the window; the snapshots go under the
  // folder set at that moment, and the old value is restored at once.
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  Make();
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  Fill({"a", "b", "c"});
  Select({1});
  Click(List->btnCopy);
  // The snapshots live in the user's runtime folder; take their folder away.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(runtime), {}), 1);
  // Removes the one entry the copy created, so later snapshots cannot be written.
  std::filesystem::remove_all(std::filesystem::directory_iterator(runtime)->path());

  Select({0, 2});
  Click(List->btnCut);
  Focus(0);
  Click(List->btnPaste);
  // The cut and the paste each report one error and leave the items, rows and clipboard as they
  // were.
  EXPECT_EQ(Errors.size(), 2u);
  EXPECT_EQ(List->Items(), (TItems{"a", "b", "c"}));
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_EQ(List->ClipBoard(), TItems{"b"});
}

TEST_F(PlayListTest, OrdersThroughTheirButtons) {
  Fill({"/music/Bravo.mp3", "/music/alpha.mp3", "/a/z.mp3"});
  Click(List->btnNameOrder);
  // Whole paths are compared without case, so /a/z.mp3 comes first and alpha precedes Bravo.
  EXPECT_EQ(Rows(), (TItems{"1. z.mp3", "2. alpha.mp3", "3. Bravo.mp3"}));

  Click(List->btnNew);
  Fill({"0", "1", "2", "3", "4"});
  Click(List->btnReverseOrder);
  EXPECT_EQ(List->Items(), (TItems{"4", "3", "2", "1", "0"}));

  Click(List->btnNew);
  Fill({"0", "1", "2", "3"});
  // With the clock fixed, the random order comes out the same each run and can be checked exactly.
  List->SetClock([] { return int64_t{1000}; });
  Click(List->btnRandomOrder);
  EXPECT_EQ(List->Items(), (TItems{"1", "2", "3", "0"}));

  Click(List->btnNew);
  Fill({"long.wav", "unknown.mp3", "short.wav"});
  // Songs with no known length sort after all known ones: 10, then 9000, then the unknown.
  List->SetSongLengths([](const std::string& Item) -> std::optional<int64_t> {
    if (Item == "long.wav") return 9000;
    if (Item == "short.wav") return 10;
    return std::nullopt;
  });
  Click(List->btnLength);
  EXPECT_EQ(List->Items(), (TItems{"short.wav", "long.wav", "unknown.mp3"}));
}

TEST_F(PlayListTest, UpAndDownCarryTheRowWithItsNumber) {
  Fill({"/a.mp3", "/b.mp3", "/c.mp3"});
  Select({2});
  Focus(2);
  Click(List->btnUp);
  EXPECT_EQ(List->Items(), (TItems{"/a.mp3", "/c.mp3", "/b.mp3"}));
  EXPECT_EQ(Rows(), (TItems{"1. a.mp3", "3. c.mp3", "2. b.mp3"}));  // not renumbered
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  Click(List->btnUp);  // the focus moved with the row
  EXPECT_EQ(List->Items().front(), "/c.mp3");
  Click(List->btnUp);  // already at the top
  EXPECT_EQ(List->Items().front(), "/c.mp3");
  Click(List->btnDown);
  Click(List->btnDown);
  Click(List->btnDown);  // already at the bottom
  EXPECT_EQ(List->Items(), (TItems{"/a.mp3", "/b.mp3", "/c.mp3"}));
}

TEST_F(PlayListTest, RepeatButtonSwitchesItsPicture) {
  Click(List->btnRepeat);
  // Repeat on shows bitmap 17 and off shows 0; a picture index that is neither is left alone by a
  // click.
  EXPECT_EQ(List->btnRepeat->BitmapIndex(), 17);
  EXPECT_TRUE(List->RepeatOn());
  Click(List->btnRepeat);
  EXPECT_EQ(List->btnRepeat->BitmapIndex(), 0);
  EXPECT_FALSE(List->RepeatOn());
  List->btnRepeat->SetBitmapIndex(5);
  Click(List->btnRepeat);
  EXPECT_EQ(List->btnRepeat->BitmapIndex(), 5);
}

TEST_F(PlayListTest, SaveAsksForANewListThenSavesWithoutAsking) {
  Fill({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
  const std::string file = Path("mine.pl");
  Answers.push_back(Choose({file}));
  Click(List->btnSave);
  // With no file name yet, Save opens a dialog, the second one asked after Add, preset to Untitled
  // with the playlist filter.
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[1].FileName, "Untitled");
  EXPECT_EQ(Asked[1].Filter, "Tarq Playlist|*.pl");
  EXPECT_EQ(Asked[1].DefaultExt, "pl");
  // Items are written one per line with CRLF endings.
  EXPECT_EQ(ReadWholeFile(file), "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
  EXPECT_EQ(Label(), file);

  Fill({"/m/d.mp3"});
  Click(List->btnSave);
  EXPECT_EQ(Asked.size(), 3u);  // only the Add dialog
  // Once named, Save writes without asking: four 8-byte paths plus CRLF make 40 bytes.
  EXPECT_EQ(ReadWholeFile(file)->size(), 40u);
}

TEST_F(PlayListTest, CancelledSavesLeaveTheirPresets) {
  Fill({"/m/a.mp3"});
  Click(List->btnSave);  // cancelled
  EXPECT_EQ(Asked.back().FileName, "Untitled");
  EXPECT_EQ(Label(), "Untitled");

  List->SaveDialog.FileName.clear();
  Click(List->btnSaveAs);  // cancelled
  // With an empty name Save As presets Untitled.pl; the cancelled dialog still leaves that preset
  // as the label, and no file is made.
  EXPECT_EQ(Asked.back().FileName, "Untitled.pl");
  EXPECT_EQ(Label(), "Untitled.pl");
  EXPECT_FALSE(std::filesystem::exists("Untitled.pl"));
}

TEST_F(PlayListTest, AFailedSaveIsReportedAndNamesNothing) {
  Fill({"/m/a.mp3"});
  Answers.push_back(Choose({Path("no/such/folder/x.pl")}));
  // A save into a missing folder reports one error and keeps the label Untitled.
  Click(List->btnSaveAs);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Label(), "Untitled");
}

TEST_F(PlayListTest, OpenReplacesTheListAndLoadsTheFirstItem) {
  Fill({"/old.mp3"});
  WriteText("ext.m3u", "#EXTM3U\n#EXTINF:60,Title\n/m/song.mp3\n");
  Answers.push_back(Choose({Path("ext.m3u")}));
  // Set beforehand to check that opening clears the play request.
  Player.Requested = true;
  Click(List->btnOpen);
  EXPECT_EQ(Asked.back().Filter, "Tarq Playlist|*.pl|Winamp Playlist|*.m?u|Other play lists|*.m3u8;*.pls;*.xspf;*.cue");
  // Comment lines are not songs.
  EXPECT_EQ(List->Items(), (TItems{"/m/song.mp3"}));
  EXPECT_EQ(Rows().front(), "1. song.mp3");
  EXPECT_EQ(Label(), Path("ext.m3u"));
  // Saving must not write the own format over the M3U list's titles unasked.
  EXPECT_EQ(List->SaveDialog.FileName, "");
  EXPECT_EQ(List->OpenDialog.FileName, "");
  // Opening stops the player once for the new list, shows the opening message and starts the first
  // item through one Next click, with the cursor at 0.
  EXPECT_EQ(Player.NewListStops, 1);
  EXPECT_EQ(Player.SongLabel, "Opening Play list...");
  EXPECT_FALSE(Player.Requested);
  EXPECT_EQ(Player.NextClicks, 1);
  EXPECT_EQ(List->Cursor(), 0);

  // A list that cannot be read changes nothing and stops nothing.
  Answers.push_back(Choose({Path("missing.pl")}));
  Click(List->btnOpen);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(List->ItemCount(), 1);
  EXPECT_EQ(Player.NewListStops, 1);
  EXPECT_EQ(Player.NextClicks, 1);
}

TEST_F(PlayListTest, SharedPlaylistsOpenIntact) {
  const std::filesystem::path data(TARQ_TESTDATA_DIR);
  if (!std::filesystem::exists(data / "mopidy")) GTEST_SKIP() << "no shared test data";
  Answers.push_back(Choose({(data / "mopidy/encoding.m3u").string()}));
  Click(List->btnOpen);
  // A file name in non-ASCII letters comes through unchanged.
  EXPECT_EQ(Rows(), TItems{"1. æøå.mp3"});
  Answers.push_back(Choose({(data / "clementine/test.m3u").string()}));
  Click(List->btnOpen);
  EXPECT_EQ(List->ItemCount(), 239);
  EXPECT_EQ(Rows()[0], "1. 20 - gravity.mp3");
}

TEST_F(PlayListTest, DropsKeepMediaAndOpenPlaylists) {
  WriteText("dropped.pl", "/l/x.mp3\r\n/l/y.mp3\r\n");
  // Only media names are kept: the .txt file is dropped, while a .cda file counts as media in any
  // folder.
  List->WMDropFiles({"/d/song.mp3", "/d/notes.txt", "/home/u/.plasma/Track01.cda"});
  EXPECT_EQ(List->PLDropList(), (TItems{"/d/song.mp3", "/home/u/.plasma/Track01.cda"}));
  EXPECT_EQ(List->Items(), List->PLDropList());
  EXPECT_EQ(Label(), "Untitled");
  EXPECT_EQ(Player.NextClicks, 0);  // a drop here does not start playback

  // Through a real drop event: the playlist replaces the list, the song after it is appended.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("dropped.pl"))), QUrl::fromLocalFile("/d/after.wav")});
  QDragEnterEvent enter(QPoint(200, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(List.get(), &enter);
  // The enter event must be accepted before the drop itself is sent.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(200, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(List.get(), &drop);
  EXPECT_EQ(List->Items(), (TItems{"/l/x.mp3", "/l/y.mp3", "/d/after.wav"}));
  EXPECT_EQ(Label(), Path("dropped.pl"));

  // Names dropped on the player window.
  Player.Dropped = {"/p/one.mp3", "/p/two.mp3", "/p/three.mp3"};
  // With 2, two of the player's three dropped names are added, taking the list from three items to
  // five.
  List->AddDroppedFiles(2, false);
  EXPECT_EQ(List->ItemCount(), 5);
}

TEST_F(PlayListTest, AFolderAddsItsSongsAndACueSheetItsTracks) {
  std::filesystem::create_directories(Dir / "album/disc 2");
  // cover.jpg is not media, and the subfolder's song is found as well.
  for (const char* name : {"album/track 10.flac", "album/track 2.ogg", "album/cover.jpg", "album/disc 2/a.mp3"})
    WriteText(name, "x");
  WriteText("album/set.cue", "FILE \"track 2.ogg\" WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                             " TRACK 02 AUDIO\n INDEX 01 01:00:00\n");
  List->WMDropFiles({Path("album"), "/d/notes.txt"});
  // Folder contents are ordered by path with numbers compared as numbers: the subfolder's song
  // first, then track 2 before track 10.
  EXPECT_EQ(List->Items(), (TItems{Path("album/disc 2/a.mp3"), Path("album/track 2.ogg"), Path("album/track 10.flac")}));

  // The command line and the single-instance hand-over take folders too.
  Player.CommandLine = Path("album/disc 2");
  List->AddCommandLineFile();
  // Only the subfolder's one song is added.
  EXPECT_EQ(List->ItemCount(), 4);

  Answers.push_back(Choose({Path("album/set.cue")}));
  Click(List->btnOpen);
  // A cue sheet opens as one item per track: the sheet's path followed by #n.
  EXPECT_EQ(List->Items(), (TItems{Path("album/set.cue") + "#1", Path("album/set.cue") + "#2"}));
  EXPECT_EQ(List->SaveDialog.FileName, "");  // Save must ask rather than overwrite the sheet
}

TEST_F(PlayListTest, DoubleClickPlaysTheRowAndDetailShowsIt) {
  Fill({"/a.mp3", "/b.mp3", "/c.mp3"});
  const QRect row = List->PlayListBox->visualItemRect(List->PlayListBox->item(1));
  QTest::mouseClick(List->PlayListBox->viewport(), Qt::LeftButton, {}, row.center());
  // The click makes row 1 current; the double click then requests play at index 1 with the cursor
  // at 1.
  QTest::mouseDClick(List->PlayListBox->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_TRUE(Player.Requested);
  EXPECT_EQ(Player.Index, 1);
  EXPECT_EQ(List->Cursor(), 1);
  EXPECT_GE(Player.NextClicks, 1);

  const struct {
    bool Playing;
    int PlayerIndex;
    bool IsCurrent;
    int Row;
  } Cases[] = {{true, 2, true, 1}, {true, 3, false, -1}, {false, 2, false, -1}};
  for (const auto& C : Cases) {
    DetailWindow.IsCurrent = false;
    DetailWindow.Row = -1;
    Player.Requested = C.Playing;
    Player.Index = C.PlayerIndex;
    Click(List->Detail);
    EXPECT_EQ(DetailWindow.IsCurrent, C.IsCurrent);
    EXPECT_EQ(DetailWindow.Row, C.Row);
    EXPECT_EQ(DetailWindow.FileName, "/b.mp3");
  }
  EXPECT_EQ(DetailWindow.Shown, 3);
}

TEST_F(PlayListTest, NewStopsKeepingTheStopFlagAndClearsTheList) {
  Fill({"/a.mp3", "/b.mp3"});
  List->SaveDialog.FileName = "/l/x.pl";
  List->SetCursor(2);
  // New stops the player but puts the stop-expected flag back to what it was, here false, after
  // the fake's StopClick set it.
  Player.Expected = false;
  Click(List->btnNew);
  EXPECT_EQ(Player.StopClicks, 1);
  EXPECT_FALSE(Player.Expected);
  EXPECT_EQ(List->ItemCount(), 0);
  EXPECT_EQ(List->PlayListBox->count(), 0);
  EXPECT_EQ(List->SaveDialog.FileName, "");
  EXPECT_EQ(List->Cursor(), 2);   // not changed
  EXPECT_EQ(Label(), "Untitled");  // nor the label

  // Unlike New, ClearList resets the cursor to 0.
  List->ClearList();
  EXPECT_EQ(List->Cursor(), 0);
}

TEST_F(PlayListTest, SyncCursorTakesTheFocusedRow) {
  Fill({"/a.mp3", "/b.mp3"});
  Focus(1);
  List->SyncCursorToFocus();
  EXPECT_EQ(List->Cursor(), 1);
  // Syncing also tells the player the index; with no focused row the cursor goes to 0.
  EXPECT_EQ(Player.Index, 1);
  List->PlayListBox->setCurrentItem(nullptr);
  List->SyncCursorToFocus();
  EXPECT_EQ(List->Cursor(), 0);
}

TEST_F(PlayListTest, DraggingTheClientAreaMovesTheWindow) {
  List->move(100, 100);
  const QPoint start = List->pos();
  const auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
    QMouseEvent event(Type, At, List->mapToGlobal(At), Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(List.get(), &event);
  };
  // A press in the client area starts a drag in the player's shared drag state, a move by (50, 30)
  // moves the window by the same amount, and after release further moves do nothing.
  send(QEvent::MouseButtonPress, {250, 370}, Qt::LeftButton);
  EXPECT_TRUE(Player.Drag.FDragging);
  send(QEvent::MouseMove, {300, 400}, Qt::LeftButton);
  EXPECT_EQ(List->pos(), start + QPoint(50, 30));
  EXPECT_TRUE(Player.Drag.FDragMoved);
  send(QEvent::MouseButtonRelease, {250, 370}, Qt::NoButton);
  EXPECT_FALSE(Player.Drag.FDragging);
  send(QEvent::MouseMove, {260, 380}, Qt::NoButton);
  EXPECT_EQ(List->pos(), start + QPoint(50, 30));
}

TEST_F(PlayListTest, ClosingTellsThePlayerAndTheNameLabelHintsItsText) {
  List->SetPlayListName("/a/very/long/folder/name/of/a/list.pl");
  QTest::mouseMove(List->JCurrentPlayListName, QPoint(5, 5));
  // A move event is also sent straight to the label; its tooltip must then carry the full list
  // name.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(List->JCurrentPlayListName, &move);
  EXPECT_EQ(List->JCurrentPlayListName->toolTip(), "/a/very/long/folder/name/of/a/list.pl");
  // Closing the window tells the player exactly once.
  List->close();
  EXPECT_EQ(Player.Closed, 1);
}

}  // namespace

TEST_F(PlayListTest, KeysInTheListPlayCutUndoRedoAndPassThePlayersOnesOn) {
  Fill({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
  QWidget* Box = List->PlayListBox;
  Focus(1);
  // Enter plays the focused row through one Next click.
  QTest::keyClick(Box, Qt::Key_Return);
  EXPECT_EQ(Player.NextClicks, 1);
  EXPECT_EQ(List->Cursor(), 1) << "Enter plays the focused row";
  Select({0});
  QTest::keyClick(Box, Qt::Key_Delete);
  EXPECT_EQ(List->Items(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
  // Ctrl+Z undoes the delete and Ctrl+Y redoes it, renumbering the rows; a second Ctrl+Y finds
  // nothing to redo.
  QTest::keyClick(Box, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(List->Items(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
  QTest::keyClick(Box, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(List->Items(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1. b.mp3", "2. c.mp3"}));
  QTest::keyClick(Box, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(List->Items().size(), 2u) << "nothing to redo twice";
  // B is not one of the list's own keys, so it goes to the player, while Down stays with the list.
  QTest::keyClick(Box, Qt::Key_B);
  QTest::keyClick(Box, Qt::Key_Down);
  EXPECT_EQ(Player.PlayerKeys, std::vector<int>{Qt::Key_B}) << "the list keeps its own moving keys";
}

// Rows show "Artist – Title" and the length as the list fills in, a few songs per pass of the
// event loop; the panels add up the list and the selection.
TEST_F(PlayListTest, RowsShowArtistTitleAndLengthReadLazilyWithTheTotals) {
  int TagsRead = 0;
  List->SetTagReader([&](const std::string& Name, TSongTags& Tags) {
    ++TagsRead;
    // Every song except untagged.mp3 gets a title, Song followed by the first letter of its file
    // name; b.mp3 gets no artist.
    Tags.HasTitle = Name != "/m/untagged.mp3";
    Tags.Title = "Song " + std::string(FileNamePart(Name)).substr(0, 1);
    Tags.Artist = Name == "/m/b.mp3" ? "" : "Band";
    return true;
  });
  List->SetSongLengths([](const std::string& Name) -> std::optional<int64_t> {
    if (Name == "/m/b.mp3") return std::nullopt;
    return 61000;
  });
  // Three named songs plus 997 more make 1000, enough that reading them spans several passes of
  // the event loop.
  std::vector<std::string> Many = {"/m/a.mp3", "/m/b.mp3", "/m/untagged.mp3"};
  for (int i = 0; i < 997; ++i) Many.push_back("/m/x" + std::to_string(i) + ".mp3");
  Fill(Many);
  EXPECT_EQ(TagsRead, 0) << "nothing is read inside the command that filled the list";
  EXPECT_EQ(Rows()[0], "1. a.mp3");
  // Waits in 10 ms steps, at most 10 seconds, until all 1000 songs are read.
  for (int Waited = 0; TagsRead < 1000 && Waited < 10000; Waited += 10) QTest::qWait(10);
  ASSERT_EQ(TagsRead, 1000);
  // An en dash joins the artist to the title.
  EXPECT_EQ(Rows()[0], "1. Band \u2013 Song a");
  EXPECT_EQ(Rows()[1], "2. Song b") << "a title without an artist";
  EXPECT_EQ(Rows()[2], "3. untagged.mp3");
  EXPECT_EQ(List->PlayListBox->item(0)->data(kRowLengthRole).toString(), "1:01");
  EXPECT_EQ(List->PlayListBox->item(1)->data(kRowLengthRole).toString(), "");
  // 999 songs of 61 seconds make 60939 seconds, shown as 16:55:39; the + marks the one unknown
  // length.
  EXPECT_EQ(List->TotalTime->text().toStdString(), "16:55:39+") << "999 known lengths, one unknown";
  Select({0, 2});
  // Rows 0 and 2 are 61 seconds each, 2:02 together.
  EXPECT_EQ(List->SelectedTime->text().toStdString(), "2:02");
  // The same name added again reuses the details already read, so the count stays at 1000.
  Fill({"/m/a.mp3"});
  QTest::qWait(50);
  EXPECT_EQ(TagsRead, 1000) << "a song's details are read once";
}

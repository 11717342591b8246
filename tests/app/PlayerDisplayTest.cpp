// The stream labels, the time display, seeking, and the sound controls of the player window.
#include <QSignalSpy>
#include <cstdlib>

#include "app/SongPicture.h"
#include "control/TimeText.h"
#include "tests/app/PlayerFixture.h"

namespace {

// One wave file's format and the labels it should produce: rate, depth and channel count in,
// captions and mode picture out.
struct TWaveCase {
  int Rate, Bits, Channels;
  const char *SampleRate, *KHz, *Layer;
  int Mode;
};

}  // namespace

TEST_F(PlayerTest, WaveLabelsShowRateBitsAndMode) {
  const TWaveCase Cases[] = {
      {44100, 16, 2, "44", "KHz", "16-bit", 5},
      {48000, 16, 2, "48", "KHz", "16-bit", 5},
      {22050, 8, 1, "22", "KHz", "8-bit", 4},
      {44100, 12, 2, "44", "KHz", "0-bit", 5},
  };
  // Each case writes its own file name from its rate and depth, so no case loads a file from an
  // earlier one.
  for (const TWaveCase& C : Cases) {
    SCOPED_TRACE(C.Bits);
    List.Items = {Wave("w" + std::to_string(C.Rate) + "-" + std::to_string(C.Bits) + ".wav", C.Rate, C.Bits, C.Channels)};
    // Resetting the cursor makes Next load the only item again each round.
    List.Cursor = 0;
    Click(Player->btnNext);
    EXPECT_EQ(Player->SampleRate->Caption(), C.SampleRate);
    EXPECT_EQ(Player->KHZLabel->Caption(), C.KHz);
    EXPECT_EQ(Player->LayerLabel->Caption(), C.Layer);
    EXPECT_EQ(Player->LayerNo->Caption(), "");
    // Mode picture 5 for the stereo cases and 4 for the mono one.
    EXPECT_EQ(Player->ModeLabel->BitmapIndex(), C.Mode);
    EXPECT_FALSE(Engine.Playing()) << "loaded, not started: playback was not asked for";
  }
  // The player asks the engine for 32 buffers of 4096 bytes.
  EXPECT_EQ(Engine.BufferSize, 4096);
  EXPECT_EQ(Engine.NumBuffers, 32);
}

TEST_F(PlayerTest, MpegLabelsShowBitRateOrVBR) {
  const std::string Tone = File("tone.wav");
  if (std::system(("sox -n -r 44100 -c 2 -b 16 " + Tone + " synth 1 sine 440 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "sox is not installed";
  const std::string Vbr = File("vbr.mp3"), Cbr = File("cbr.mp3");
  // A variable-rate stereo file and a constant 128 kbit/s mono file, both made from the sox tone.
  if (std::system(("lame --silent -V 4 " + Tone + " " + Vbr + " && lame --silent -m m -b 128 " + Tone + " " + Cbr).c_str()) != 0)
    GTEST_SKIP() << "lame is not installed";
  List.Items = {Vbr, Cbr};
  Click(Player->btnNext);
  // A variable-rate MP3 shows VBR in place of a number.
  EXPECT_EQ(Player->SampleRate->Caption(), "VBR");
  EXPECT_EQ(Player->KHZLabel->Caption(), "MP3");
  EXPECT_EQ(Player->LayerLabel->Caption(), "Layer");
  EXPECT_EQ(Player->LayerNo->Caption(), "III");
  EXPECT_EQ(Player->ModeLabel->BitmapIndex(), 5);
  Click(Player->btnNext);
  EXPECT_EQ(Player->SampleRate->Caption(), "128");
  EXPECT_EQ(Player->KHZLabel->Caption(), "Bit");
  EXPECT_EQ(Player->ModeLabel->BitmapIndex(), 4);
}

TEST_F(PlayerTest, ACorruptMpegFileShowsTheErrorLabelAndThePlayerStaysUsable) {
  std::ofstream(File("broken.mp3")) << std::string(5000, 'x');
  List.Items = {File("broken.mp3"), Wave("fine.wav")};
  Click(Player->btnPlay);
  EXPECT_EQ(SongLabel(), "Error Reading broken.mp3 or Device is busy.");
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(Engine.Playing());
  // Focusing the second row makes the next Play start fine.wav.
  List.Focused = 1;
  Click(Player->btnPlay);
  EXPECT_TRUE(Engine.Playing());
  EXPECT_EQ(SongLabel(), "fine.wav");
}

TEST(TimeTextTest, MinutesBelowAnHourAndHoursFromThenOn) {
  // Times are truncated, not rounded: 65432 ms shows 1:05 and 599999 ms shows 9:59; from 3600000
  // ms on, hours show as well, so 3723000 is 1:02:03.
  const std::pair<int32_t, const char*> Cases[] = {{0, "0:00"},          {65432, "1:05"},     {754000, "12:34"},
                                                   {3723000, "1:02:03"}, {3600000, "1:00:00"}, {605000, "10:05"},
                                                   {599999, "9:59"},     {600000, "10:00"}};
  for (const auto& [Ms, Text] : Cases) EXPECT_EQ(PlayerTimeText(Ms), Text) << Ms;
  EXPECT_EQ(PlayerTimeLine(0, 0), "0:00      0:00");
  // 3:20 and 10 frames: the frames count as plain milliseconds.
  EXPECT_EQ(CDTrackMilliseconds(3 | 20 << 8 | 10 << 16), 200010);
}

TEST_F(PlayerTest, TheTimerShowsElapsedAndTotalOfAFile) {
  List.Items = {Wave("song.wav")};
  // The fake engine's length and position are set directly, and the timer's handler is called by
  // hand in place of waiting for ticks.
  Engine.Length = 3600000;
  Click(Player->btnPlay);
  EXPECT_TRUE(Player->SongTrackTimer.isActive()) << "the output's start enables the display";
  Engine.Position = 599999;
  Player->MMHiTimerTimer();
  EXPECT_EQ(TimeLine(), "9:59      1:00:00");
  EXPECT_EQ(Player->PlayProgress->Position(), 599999);
  // A length corrected while the file plays reaches the slider and the total.
  Engine.Length = 3700000;
  Player->MMHiTimerTimer();
  EXPECT_EQ(Player->PlayProgress->MaxValue(), 3700000);
  // 3700000 ms is 1 h 1 min 40 s, so the total reads 1:01:40.
  EXPECT_EQ(TimeLine(), "9:59      1:01:40");
  Engine.Length = 605000;
  Click(Player->btnStop);
  List.Cursor = 0;
  Click(Player->btnPlay);
  Engine.Position = 600000;
  Player->MMHiTimerTimer();
  // 600000 ms is the first time shown as 10:00; the new length of 605000 ms shows as 10:05.
  EXPECT_EQ(TimeLine(), "10:00      10:05");
}

TEST_F(PlayerTest, DraggingTheThumbSeeksInAFileAndSnapsBackOnACDTrack) {
  List.Items = {Wave("song.wav"), "D:\\Track01.cda"};
  Click(Player->btnPlay);
  // Drag from the thumb to the middle of the track.
  TMMBitmapSlider* Slider = Player->PlayProgress;
  const QPoint Thumb = Slider->ThumbRect().center();
  QTest::mousePress(Slider, Qt::LeftButton, {}, Thumb);
  // Moving the pressed thumb suspends the time display and puts the drag position in the song
  // label.
  QTest::mouseMove(Slider, QPoint(Slider->width() / 2, Thumb.y()));
  EXPECT_TRUE(Player->TimerSuspended());
  EXPECT_EQ(SongLabel().rfind("Position:  ", 0), 0u) << SongLabel();
  // The song is a minute long, so halfway lands near 30000 ms; the checks allow anything from
  // 20000 to 40000.
  EXPECT_NE(SongLabel().find("/1:00"), std::string::npos) << SongLabel();
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, QPoint(Slider->width() / 2, Thumb.y()));
  EXPECT_FALSE(Player->TimerSuspended());
  EXPECT_GT(Engine.Position, 20000);
  EXPECT_LT(Engine.Position, 40000);
  EXPECT_EQ(SongLabel(), "song.wav");

  Click(Player->btnNext);
  // The second item is a CD track, so the player is out of file mode.
  ASSERT_FALSE(Player->FileMode());
  QTest::mousePress(Slider, Qt::LeftButton, {}, Slider->ThumbRect().center());
  QTest::mouseMove(Slider, QPoint(Slider->width() / 2, Thumb.y()));
  // On a CD track the thumb does not follow the drag and is back at 0 after the release.
  EXPECT_EQ(Slider->Position(), 0);
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, QPoint(Slider->width() / 2, Thumb.y()));
  EXPECT_EQ(Slider->Position(), 0);
  EXPECT_TRUE(Engine.Playing()) << "the CD track keeps playing";
}

TEST_F(PlayerTest, VolumeTextsWhileDragging) {
  TMMBitmapSlider* Volume = Player->VolumeControl;
  EXPECT_EQ(Engine.Volume.Volume(), 16384);
  // 32768 is full volume: 16384 is 50%, and 327 × 100 / 32768 is just under 1, which shows as 0%.
  const std::pair<int, const char*> Cases[] = {{32768, "Volume:  100%"}, {16384, "Volume:  50%"}, {0, "Volume:  0%"}, {327, "Volume:  0%"}};
  for (const auto& [Position, Text] : Cases) {
    Volume->SetPosition(Position);
    Player->VolumeControlTrack();
    EXPECT_EQ(SongLabel(), Text);
    EXPECT_EQ(Engine.Volume.Volume(), Position);
  }
  // Ending the drag puts the player's name back in the label and restarts the time display.
  Player->SoundControlTrackEnd();
  EXPECT_EQ(SongLabel(), "Tarq Music Player");
  EXPECT_TRUE(Player->SongTrackTimer.isActive());
}

TEST_F(PlayerTest, BalanceTextsAroundTheDeadZone) {
  // Within ±985 the balance reads Center; at 986, 986 × 100 / 16384 ≈ 6.02 shows as 6%.
  const std::pair<int, const char*> Cases[] = {
      {-16384, "Balance:  100% Left"}, {-986, "Balance:  6% Left"}, {-985, "Balance:  Center"}, {0, "Balance:  Center"},
      {985, "Balance:  Center"},       {986, "Balance:  6% Right"}, {16384, "Balance:  100% Right"}};
  for (const auto& [Position, Text] : Cases) {
    Player->PanningControl->SetPosition(Position);
    Player->PanningControlTrack();
    EXPECT_EQ(SongLabel(), Text) << Position;
    EXPECT_EQ(Engine.Volume.Panning(), Position);
  }
  // The tooltip keeps the text of the last position set, 16384.
  EXPECT_EQ(Player->PanningControl->toolTip(), "100% Right");
  // Only the track handler was called, with no end-of-drag call, so the display stays paused.
  EXPECT_FALSE(Player->SongTrackTimer.isActive()) << "the display pauses while the thumb moves";
}

TEST_F(PlayerTest, IncreaseAllFortyTimesThenDecreaseAllThirtyTwoTimes) {
  TMMEQFilterList& Bands = Engine.Equalizer.Filters();
  ASSERT_EQ(Bands.Count(), 7);
  EXPECT_EQ(Bands[0]->f2(), 64);
  EXPECT_EQ(Bands[6]->f1(), 8300);
  Player->BandSliders[2]->SetPosition(5);
  EXPECT_EQ(Bands[2]->Gain(), 5) << "a band slider drives its own band";
  // Gains stop at 16: band 2 starts at 5 and the others at 0, so 40 steps put every band at 16.
  for (int i = 0; i < 40; ++i) Click(Player->MMBitmapLabel11);
  for (int b = 0; b < 7; ++b) {
    EXPECT_EQ(Bands[b]->Gain(), 16) << b;
    EXPECT_EQ(Player->BandSliders[b]->Position(), 16) << b;
  }
  // Thirty-one steps down take band 0 from 16 to -15; one more reaches the lower limit of -16.
  for (int i = 0; i < 31; ++i) Click(Player->MMBitmapLabel9);
  EXPECT_EQ(Bands[0]->Gain(), -15);
  Click(Player->MMBitmapLabel9);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(Player->BandSliders[b]->Position(), -16) << b;
  // This button sets every band and slider back to 0.
  Click(Player->MMBitmapLabel10);
  for (int b = 0; b < 7; ++b) {
    EXPECT_EQ(Bands[b]->Gain(), 0) << b;
    EXPECT_EQ(Player->BandSliders[b]->Position(), 0) << b;
  }
}

TEST_F(PlayerTest, TagPictureOfUnknownKindShowsTheLogo) {
  std::ofstream(File("tarqlogo.bmp")) << "BMlogo";
  // The fake tag reader gives a title and picture bytes that match no known image type.
  Player->SetTagReader([](const std::string&, TSongTags& Tags) {
    Tags.HasTitle = true;
    Tags.Title = "A Title";
    Tags.HasPicture = true;
    Tags.Picture = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    Tags.Comment = "kept";
    return true;
  });
  List.Items = {Wave("song.wav")};
  Click(Player->btnPlay);
  EXPECT_EQ(List.Title, "A Title");
  // A picture of unknown type is replaced by the logo, while the title from the tag still reaches
  // the list.
  EXPECT_EQ(List.PicturePath, File("tarqlogo.bmp"));
  EXPECT_TRUE(Engine.Playing()) << "a picture failure does not stop the song";
}

TEST_F(PlayerTest, TagPictureGoesToAPrivateFolderNotTheCurrentOne) {
  QImage Image(4, 4, QImage::Format_RGB32);
  Image.fill(Qt::red);
  // A real 4×4 JPEG made with Qt, so the picture written by the player can be loaded again below.
  Image.save(QString::fromStdString(File("cover.jpg")), "JPEG");
  std::ifstream In(File("cover.jpg"), std::ios::binary);
  const std::string Jpeg((std::istreambuf_iterator<char>(In)), {});
  Player->SetTagReader([&](const std::string&, TSongTags& Tags) {
    Tags.HasPicture = true;
    Tags.Picture = Jpeg;
    Tags.Lyrics = "la la";
    return true;
  });
  List.Items = {Wave("song.wav")};
  Click(Player->btnPlay);
  // A tag without a title gives the list Unknown Song Name, while the lyrics are passed on.
  EXPECT_EQ(List.Title, "Unknown Song Name");
  EXPECT_EQ(List.Lyrics, "la la");
  EXPECT_EQ(List.PicturePath, Player->PictureFolder() + "/output.jpg");
  // The picture goes to the player's own folder under the name output.jpg, and nothing of that
  // name is left in the working directory.
  EXPECT_FALSE(std::filesystem::exists("output.jpg"));
  EXPECT_FALSE(LoadSongPicture(List.PicturePath).isNull());
}

TEST(SongPictureTest, TypeFromTheSignature) {
  const std::string Path = (std::filesystem::temp_directory_path() / "tarq-picture-kind").string();
  // Each case writes the bytes to the same file, and the type comes from the file's first bytes;
  // bytes that match no case, an empty file and a missing file all give ptUnknown.
  const std::pair<std::string, TPictureType> Cases[] = {
      {"BM\x10\x00\x00\x00", ptBmp},       {"\x89PNG\r\n\x1a\n", ptPng}, {"GIF89a", ptGif},
      {std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), ptJpeg}, {"xyzxyzxyzxyz", ptUnknown}, {"", ptUnknown}};
  for (const auto& [Bytes, Type] : Cases) {
    std::ofstream(Path, std::ios::binary) << Bytes;
    EXPECT_EQ(DetectPictureType(Path), Type) << Bytes;
  }
  std::filesystem::remove(Path);
  EXPECT_EQ(DetectPictureType(Path), ptUnknown) << "a missing file";
}

TEST_F(PlayerTest, TheFirstStartPutsTheDrawnLogoInPlaceAndASongWithoutAPictureShowsIt) {
  // The player writes the logo when it is created, before any song plays.
  ASSERT_TRUE(std::filesystem::is_regular_file(File("tarqlogo.bmp"))) << "written at the player's creation";
  const QImage Logo = LoadSongPicture(File("tarqlogo.bmp"));
  EXPECT_EQ(Logo.size(), QSize(144, 144));
  // Three points inside the 144×144 picture must not all be without green.
  EXPECT_GT(Logo.pixelColor(72, 72).green() + Logo.pixelColor(40, 80).green() + Logo.pixelColor(60, 112).green(), 0)
      << "something is drawn on the black";
  List.Items = {Wave("song.wav")};
  Click(Player->btnPlay);
  EXPECT_EQ(List.PicturePath, File("tarqlogo.bmp"));

  // A logo the user put there is kept.
  std::ofstream(File("tarqlogo.bmp"), std::ios::trunc) << "BMmine";
  // A new player on the same engine and list must leave a logo already in place untouched.
  Player.reset();
  Player = std::make_unique<TMusicPlayer>(Engine, List);
  std::ifstream In(File("tarqlogo.bmp"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "BMmine");
}

// Draws the player's two bitmap lists and writes them as "MBML" streams, as a C++ source that
// embeds them, and (on request) as pictures to look at.
//
//   skingen --out DIR          player.mbml and playlist.mbml
//   skingen --cpp FILE         a source defining PlayerSkinStream(), PlaylistSkinStream() and
//                              TarqLogoBitmap()
//   skingen --logo FILE        the logo as a BMP file (tarqlogo.bmp)
//   skingen --preview DIR      PNG sheets of both lists and mock-ups of both windows
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "Artwork.h"
#include "Preview.h"
#include "engine/Errors.h"
#include "skin/BitmapList.h"

namespace {

// Names is built in the same order as the list, so Names[i] captions entry i on the contact sheet.
QStringList Fill(TMMBitmapList& List, const std::vector<art::TArtEntry>& Entries) {
  QStringList Names;
  for (const art::TArtEntry& E : Entries) {
    TBitmap Bitmap(E.Image, E.BitCount);
    Bitmap.SetBitCount(E.BitCount, E.Rgb565);
    List.Add(Bitmap);
    Names << E.Name;
  }
  return Names;
}

// Writes 24 bytes per line. The cast to unsigned char makes bytes of 0x80 and above print as 128
// to 255 instead of negative numbers.
void AppendArray(QByteArray& Out, const char* Name, const QByteArray& Bytes) {
  Out += "const unsigned char " + QByteArray(Name) + "[] = {";
  for (int i = 0; i < Bytes.size(); ++i) {
    if (i % 24 == 0) Out += "\n ";
    Out += ' ' + QByteArray::number(static_cast<unsigned char>(Bytes[i])) + ',';
  }
  Out += "\n};\n";
}

// The accessors it writes use QByteArray::fromRawData, which wraps the static arrays without
// copying them.
QByteArray Source(const QByteArray& Player, const QByteArray& Playlist, const QByteArray& Logo) {
  QByteArray Out = "// Written by tools/skingen at build time.\n#include \"skin/SkinArtwork.h\"\n\nnamespace {\n";
  AppendArray(Out, "kPlayer", Player);
  AppendArray(Out, "kPlaylist", Playlist);
  AppendArray(Out, "kLogo", Logo);
  Out += "}  // namespace\n\n"
         "QByteArray PlayerSkinStream() {\n"
         "  return QByteArray::fromRawData(reinterpret_cast<const char*>(kPlayer), sizeof kPlayer);\n}\n\n"
         "QByteArray PlaylistSkinStream() {\n"
         "  return QByteArray::fromRawData(reinterpret_cast<const char*>(kPlaylist), sizeof kPlaylist);\n}\n\n"
         "QByteArray TarqLogoBitmap() {\n"
         "  return QByteArray::fromRawData(reinterpret_cast<const char*>(kLogo), sizeof kLogo);\n}\n";
  return Out;
}

// QSaveFile writes to a temporary file and replaces Name only on commit. A failed or short write
// therefore leaves any existing file unchanged.
bool Write(const QString& Name, const QByteArray& Bytes) {
  QSaveFile File(Name);
  if (File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() && File.commit()) return true;
  std::fprintf(stderr, "skingen: cannot write %s: %s\n", qPrintable(Name), qPrintable(File.errorString()));
  return false;
}

QByteArray BmpBytes(const QImage& Image) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  // The EMMError is caught in main, which prints it and exits with status 1.
  if (!Image.save(&Buffer, "BMP")) throw EMMError("the logo could not be written as a bitmap");
  return Bytes;
}

bool SavePng(const QImage& Image, const QString& Name) {
  if (Image.save(Name, "PNG")) {
    std::printf("%s\n", qPrintable(Name));
    return true;
  }
  std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(Name));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaulting to offscreen lets the tool run without a display, while a value already set by the
  // caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const QStringList Args = App.arguments();
  // The arguments must be the program name plus option and value pairs, so the count must be odd
  // and at least 3. For example, "skingen --out d" has 3.
  if (Args.size() < 3 || Args.size() % 2 == 0) {
    std::fprintf(stderr, "usage: skingen [--out DIR] [--cpp FILE] [--logo FILE] [--preview DIR]\n");
    return 2;
  }
  try {
    TMMBitmapList Player, Playlist;
    const QStringList PlayerNames = Fill(Player, art::PlayerArtwork());
    const QStringList PlaylistNames = Fill(Playlist, art::PlaylistArtwork());
    // Both lists and the logo are built and serialized once, before any option runs, so every
    // output comes from the same bytes.
    const QByteArray PlayerBytes = Player.SaveToBytes(), PlaylistBytes = Playlist.SaveToBytes();
    const QByteArray LogoBytes = BmpBytes(art::Logo());
    // Everything shown is read back from the streams, so the pictures are what ships.
    Player.LoadFromBytes(PlayerBytes);
    Playlist.LoadFromBytes(PlaylistBytes);
    bool Ok = true;
    // Options run in the order given. An unknown option returns 2 straight away, even if earlier
    // options have already written files.
    for (int i = 1; i + 1 < Args.size(); i += 2) {
      const QString& What = Args[i];
      const QString& Where = Args[i + 1];
      if (What == "--out") {
        QDir().mkpath(Where);
        // Placing Write before && Ok makes every later option still run after an earlier failure.
        // Inside --out, however, a failed player.mbml skips playlist.mbml.
        Ok = Write(Where + "/player.mbml", PlayerBytes) && Write(Where + "/playlist.mbml", PlaylistBytes) && Ok;
      } else if (What == "--cpp") {
        Ok = Write(Where, Source(PlayerBytes, PlaylistBytes, LogoBytes)) && Ok;
      } else if (What == "--logo") {
        Ok = Write(Where, LogoBytes) && Ok;
      } else if (What == "--preview") {
        QDir().mkpath(Where);
        // The playing face is built once and saved both at its own size and enlarged three times.
        const QImage PlayerFace = art::PlayerMockup(Player, false);
        const QImage PlaylistFace = art::PlaylistMockup(Playlist);
        Ok = SavePng(art::ContactSheet(Player, PlayerNames, 4), Where + "/player-list.png") && Ok;
        Ok = SavePng(art::ContactSheet(Playlist, PlaylistNames, 4), Where + "/playlist-list.png") && Ok;
        // Entry 0 is the bitmap every Label draws from, saved six times larger.
        Ok = SavePng(art::Enlarge(Player.Get(0)->Image(), 6), Where + "/player-font-x6.png") && Ok;
        Ok = SavePng(PlayerFace, Where + "/player-face.png") && Ok;
        Ok = SavePng(art::Enlarge(PlayerFace, 3), Where + "/player-face-x3.png") && Ok;
        Ok = SavePng(art::Enlarge(art::PlayerMockup(Player, true), 3), Where + "/player-face-paused-x3.png") && Ok;
        Ok = SavePng(PlaylistFace, Where + "/playlist-face.png") && Ok;
        Ok = SavePng(art::Logo(), Where + "/tarqlogo.png") && Ok;
        Ok = SavePng(art::Enlarge(PlaylistFace, 2), Where + "/playlist-face-x2.png") && Ok;
      } else {
        std::fprintf(stderr, "skingen: unknown option %s\n", qPrintable(What));
        return 2;
      }
    }
    // Returns 1 if any write failed and 0 if all succeeded.
    return Ok ? 0 : 1;
  } catch (const EMMError& E) {
    std::fprintf(stderr, "skingen: %s\n", E.what());
    return 1;
  }
}

#pragma once
// Every writer of a file the user owns (settings, play lists, ID3 and container tags, the
// exported picture, bitmap lists), each able to save a numbered generation of its file and to tell whether
// the file on disk is some generation, whole. The save tests run all of them alike.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TagFixtures.h"
#include "app/SongPicture.h"
#include "app/tags/ContainerTags.h"
#include "app/tags/SongTag.h"
#include "platform/profile/Profile.h"
#include "playlist/PlayListFile.h"
#include "engine/Errors.h"
#include "skin/BitmapList.h"

namespace user_files {

namespace fs = std::filesystem;

struct TWriter {
  std::string Name;
  // The file in Folder, made as generation 0; false when the fixture is not available here.
  std::function<bool(const fs::path& Folder)> Prepare;
  // Saves generation N; an empty text on success, otherwise the writer's own message.
  std::function<std::string(int Generation)> Save;
  // Which generation the file wholly holds, nothing when it is damaged or missing.
  std::function<std::optional<int>()> WholeGeneration;
  fs::path File;
  // Whether Save's message gives the system's reason (the settings and the picture export
  // answer only whether they saved).
  bool GivesReason = true;
};
using TWriterPtr = std::shared_ptr<TWriter>;

inline std::string Padding(int Generation, size_t Bytes) { return std::string(Bytes, char('a' + Generation % 26)); }

inline std::optional<int> NumberAfter(const std::string& Text, const std::string& Prefix) {
  if (Text.rfind(Prefix, 0) != 0) return std::nullopt;
  try {
    return std::stoi(Text.substr(Prefix.size()));
  } catch (...) {
    return std::nullopt;
  }
}

inline TWriterPtr Settings() {
  auto w = std::make_shared<TWriter>();
  TWriter* self = w.get();  // raw: a shared pointer held by its own functions would never be freed
  self->Name = "settings";
  self->GivesReason = false;
  self->Prepare = [self](const fs::path& Folder) {
    self->File = Folder / "player.ini";
    return self->Save(0).empty();
  };
  // One key, as the player writes them; its long value makes the save take a while.
  self->Save = [self](int Generation) -> std::string {
    const std::string value = std::to_string(Generation) + ":" + Padding(Generation, 200000);
    return WritePrivateProfileString("Player", "State", value, self->File.string()) ? "" : "settings not written";
  };
  self->WholeGeneration = [self]() -> std::optional<int> {
    if (!fs::exists(self->File)) return std::nullopt;
    const std::string value = GetPrivateProfileString("Player", "State", "", self->File.string());
    const auto generation = NumberAfter(value, "");
    if (!generation || value != std::to_string(*generation) + ":" + Padding(*generation, 200000)) return std::nullopt;
    return generation;
  };
  return w;
}

inline std::vector<std::string> ListItems(int Generation) {
  std::vector<std::string> items;
  for (int i = 0; i < 4000; ++i) items.push_back("/music/" + std::to_string(Generation) + "/song " + std::to_string(i) + ".mp3");
  return items;
}

inline TWriterPtr PlayList() {
  auto w = std::make_shared<TWriter>();
  TWriter* self = w.get();  // raw: a shared pointer held by its own functions would never be freed
  self->Name = "play list";
  self->Prepare = [self](const fs::path& Folder) {
    self->File = Folder / "list.pl";
    return self->Save(0).empty();
  };
  self->Save = [self](int Generation) -> std::string {
    try {
      WritePlayListFile(self->File.string(), ListItems(Generation));
      return "";
    } catch (const EPlayListFileError& e) {
      return e.what();
    }
  };
  self->WholeGeneration = [self]() -> std::optional<int> {
    try {
      const auto items = ReadPlayListFile(self->File.string());
      const auto generation = items.empty() ? std::nullopt : NumberAfter(items[0], "/music/");
      if (!generation || items != ListItems(*generation)) return std::nullopt;
      return generation;
    } catch (const EPlayListFileError&) {
      return std::nullopt;
    }
  };
  return w;
}

// Ratings 0..4 each: 625 generations before they repeat, more than any test saves.
inline TRatings RatingsOf(int Generation) {
  return {Generation % 5, Generation / 5 % 5, Generation / 25 % 5, Generation / 125 % 5};
}
inline int GenerationOf(const TRatings& Ratings) { return Ratings[0] + 5 * Ratings[1] + 25 * Ratings[2] + 125 * Ratings[3]; }

// A tag save keeps every byte after the tag, so a whole file ends as the original does.
inline bool EndsLike(const std::string& Bytes, const std::string& Original) {
  const size_t tail = std::min<size_t>(Original.size() / 2, 4096);
  return Bytes.size() >= tail && Bytes.compare(Bytes.size() - tail, tail, Original, Original.size() - tail, tail) == 0;
}

inline TWriterPtr SongTagWriter(const std::string& Name, std::function<fs::path()> Source, const std::string& FileName,
                             bool Container) {
  auto w = std::make_shared<TWriter>();
  TWriter* self = w.get();  // raw: a shared pointer held by its own functions would never be freed
  auto original = std::make_shared<std::string>();
  self->Name = Name;
  self->Prepare = [self, original, Source, FileName](const fs::path& Folder) {
    const fs::path from = Source();
    if (from.empty() || !fs::exists(from)) return false;
    self->File = Folder / FileName;
    fs::remove(self->File);
    fs::copy_file(from, self->File);
    fs::permissions(self->File, fs::perms::owner_write, fs::perm_options::add);
    *original = FileBytes(self->File);
    return self->Save(0).empty();
  };
  self->Save = [self, Container](int Generation) -> std::string {
    if (!Container) return SaveSongRatings(self->File.string(), RatingsOf(Generation));
    TSongFields fields;
    fields.Title = "Generation " + std::to_string(Generation);
    fields.Ratings = RatingsOf(Generation);
    return SaveSongFields(self->File.string(), fields);
  };
  self->WholeGeneration = [self, original, Container]() -> std::optional<int> {
    if (!fs::exists(self->File) || !EndsLike(FileBytes(self->File), *original)) return std::nullopt;
    const TSongTagResult read = ReadSongTag(self->File.string());
    if (!read.Ok) return std::nullopt;
    const int generation = GenerationOf(read.Tag.Ratings);
    if (Container && read.Tag.Title != "Generation " + std::to_string(generation)) return std::nullopt;
    return generation;
  };
  return w;
}

inline TWriterPtr Id3Tag() { return SongTagWriter("ID3 tag", UntaggedMp3, "song.mp3", false); }

inline TWriterPtr ContainerTag() {
  return SongTagWriter("Ogg tag", [] { return fs::path(TARQ_TESTDATA_DIR) / "beets/full.ogg"; }, "song.ogg", true);
}

inline std::string PictureBytes(int Generation) {
  return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::to_string(Generation) + ";" +
         Padding(Generation, 300000);
}

inline TWriterPtr Picture() {
  auto w = std::make_shared<TWriter>();
  TWriter* self = w.get();  // raw: a shared pointer held by its own functions would never be freed
  auto folder = std::make_shared<fs::path>();
  self->Name = "picture";
  self->GivesReason = false;
  self->Prepare = [self, folder](const fs::path& Folder) {
    *folder = Folder;
    self->File = Folder / "output.jpg";
    return self->Save(0).empty();
  };
  self->Save = [self, folder](int Generation) -> std::string {
    return SaveTagPicture(folder->string(), PictureBytes(Generation)).empty() ? "picture not saved" : "";
  };
  self->WholeGeneration = [self]() -> std::optional<int> {
    if (!fs::exists(self->File)) return std::nullopt;
    const std::string bytes = FileBytes(self->File);
    const auto generation = NumberAfter(bytes.substr(std::min<size_t>(11, bytes.size())), "");
    if (!generation || bytes != PictureBytes(*generation)) return std::nullopt;
    return generation;
  };
  return w;
}

// A bitmap list of one 256 x 256 picture whose colour is the generation: big enough that a
// save takes a while.
inline TMMBitmapList& BitmapListOf(int Generation, TMMBitmapList& List) {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(qRgb(Generation & 0xFF, Generation >> 8 & 0xFF, 7));
  List.Clear();
  List.Add(TBitmap(image));
  return List;
}

inline TWriterPtr BitmapList() {
  auto w = std::make_shared<TWriter>();
  TWriter* self = w.get();  // raw: a shared pointer held by its own functions would never be freed
  self->Name = "bitmap list";
  self->Prepare = [self](const fs::path& Folder) {
    self->File = Folder / "skin.mbml";
    return self->Save(0).empty();
  };
  self->Save = [self](int Generation) -> std::string {
    try {
      TMMBitmapList list;
      BitmapListOf(Generation, list).SaveToFile(QString::fromStdString(self->File.string()));
      return "";
    } catch (const EMMBitmapListError& e) {
      return e.what();
    }
  };
  self->WholeGeneration = [self]() -> std::optional<int> {
    if (!fs::exists(self->File)) return std::nullopt;
    try {
      TMMBitmapList read, expected;
      read.LoadFromFile(QString::fromStdString(self->File.string()));
      if (read.Count() != 1) return std::nullopt;
      const QRgb colour = read.Get(0)->Pixel(0, 0);
      const int generation = qRed(colour) | qGreen(colour) << 8;
      if (read.SaveToBytes() != BitmapListOf(generation, expected).SaveToBytes()) return std::nullopt;
      return generation;
    } catch (const EMMBitmapListError&) {
      return std::nullopt;
    }
  };
  return w;
}

inline std::vector<TWriterPtr> AllWriters() {
  return {Settings(), PlayList(), Id3Tag(), ContainerTag(), Picture(), BitmapList()};
}

// The writer's name as a parameterised test's name.
inline std::string WriterTestName(const testing::TestParamInfo<int>& Info) {
  std::string name = AllWriters()[Info.param]->Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace user_files

#include "app/tags/SongTag.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "app/tags/ContainerTags.h"
#include "app/tags/Id3Layout.h"
#include "app/tags/TagBackend.h"
#include "platform/fs/AtomicFile.h"
#include "playlist/CueItem.h"

namespace {

std::mutex GuardLock;
std::function<bool(const std::string&)> PlayingQuery;

bool IsPlaying(const std::string& FileName) {
  std::function<bool(const std::string&)> query;
  {
    std::lock_guard<std::mutex> lock(GuardLock);
    query = PlayingQuery;
  }
  return query && query(FileName);
}

// id3lib is the library of record, but it cannot parse version 4 tags, and it drops frames it
// does not know when it writes. Each library in turn gets the tag; the first that has understood
// and written back every frame wins.
std::vector<std::unique_ptr<TTagBackend>> Candidates(std::string_view Bytes, const TId3v2Layout& Layout,
                                                     bool WithId3v1) {
  std::vector<std::unique_ptr<TTagBackend>> candidates;
  // id3lib trusts the sizes a compressed frame declares: it allocates the decompressed size (up
  // to 4 GB) before reading the frame and crashes on false sizes. It writes text in encodings
  // that version 3 lacks with the wrong byte order.
  if (!Layout.Present ||
      (Layout.Major != 4 && !HasPackedFrames(Bytes, Layout) && !HasLaterEncodings(Bytes, Layout)))
    candidates.push_back(OpenWithId3lib(Bytes, WithId3v1));
  if (Layout.Present)
    candidates.push_back(OpenWithTagLib(WithoutExtendedHeader(Bytes.substr(0, Layout.TotalSize), Layout)));
  return candidates;
}

bool UnderstoodAll(const TTagBackend& Backend, std::string_view Bytes, const TId3v2Layout& Layout) {
  return !Layout.Present || Backend.FrameCount() >= ListId3v2Frames(Bytes, Layout).size();
}

// For reading, the first library that understood every frame, else the one that understood most.
std::unique_ptr<TTagBackend> ReadingBackend(std::string_view Bytes, const TId3v2Layout& Layout) {
  auto candidates = Candidates(Bytes, Layout, true);
  for (auto& candidate : candidates) {
    if (UnderstoodAll(*candidate, Bytes, Layout)) return std::move(candidate);
  }
  auto best = std::move(candidates.front());
  for (auto& candidate : candidates)
    if (candidate && candidate->FrameCount() > best->FrameCount()) best = std::move(candidate);
  return best;
}

// Every frame TagLib finds in the old tag, it finds with the same text in the new one.
bool KeepsEveryFrame(const std::multiset<std::string>& Before, const std::string& NewTag) {
  const std::multiset<std::string> after = FrameTexts(NewTag);
  for (const std::string& frame : Before)
    if (after.count(frame) < Before.count(frame)) return false;
  return true;
}

// The new tag, or an empty text when no library can write it without losing a frame.
std::string RenderWithRatings(std::string_view Bytes, const TId3v2Layout& Layout, const TRatings& Ratings) {
  const std::multiset<std::string> before =
      Layout.Present ? FrameTexts(Bytes.substr(0, Layout.TotalSize)) : std::multiset<std::string>();
  for (auto& candidate : Candidates(Bytes, Layout, false)) {
    if (!UnderstoodAll(*candidate, Bytes, Layout)) continue;
    candidate->ReplaceRatings(Ratings);
    const std::string tag = candidate->Render();
    const TId3v2Layout rendered = LocateId3v2(tag);
    if (!rendered.Present || rendered.TotalSize != tag.size()) continue;
    if (ListId3v2Frames(tag, rendered).size() < candidate->WrittenFrameCount()) continue;
    if (KeepsEveryFrame(before, tag)) return tag;
  }
  return "";
}

// A tag that is not at the start of the file (garbage before it) would be hidden by a new tag
// written in front; such files are left alone.
bool HasMisplacedTag(std::string_view Bytes, const TId3v2Layout& Layout) {
  if (Layout.Present) return false;
  const size_t at = Bytes.find("ID3");
  return at != std::string_view::npos && LocateId3v2(Bytes.substr(at)).Present;
}

std::string ResolvedPath(const std::string& FileName) {
  char resolved[PATH_MAX];
  if (::realpath(FileName.c_str(), resolved) == nullptr) return FileName;
  return resolved;
}

std::string WhyNotWritable(const std::string& FileName) {
  struct stat info{};
  if (::stat(FileName.c_str(), &info) != 0) return "The file " + FileName + " does not exist.";
  if (!S_ISREG(info.st_mode)) return FileName + " is not a file.";
  // Checked on the mode bits as well, since the super-user passes every access test.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(FileName.c_str(), W_OK) != 0)
    return "The file " + FileName + " is read-only.";
  return "";
}

// An ID3v2 tag in front of a wave or other container file would make it unreadable.
bool IsOtherContainer(std::string_view Audio) {
  for (const char* magic : {"RIFF", "RIFX", "FORM", "OggS", "fLaC"})
    if (Audio.substr(0, 4) == magic) return true;
  return false;
}

// What reading needs of a file: the ID3v2 tag at its start and the ID3v1 tag at its end, so
// that a long recording is not read whole each time a song starts. Nothing when unreadable.
std::optional<std::string> ReadTagRegions(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) return std::nullopt;
  constexpr std::streamoff WholeFileLimit = 1 << 20;
  if (size <= WholeFileLimit) return ReadWholeFile(FileName);
  std::string head(10, '\0');
  file.seekg(0);
  if (!file.read(head.data(), 10)) return std::nullopt;
  const TId3v2Layout layout = LocateId3v2(head);
  const std::streamoff tagSize = layout.Present ? static_cast<std::streamoff>(layout.DeclaredSize) : 0;
  if (tagSize + 128 >= size) return ReadWholeFile(FileName);
  std::string regions(static_cast<size_t>(tagSize) + 128, '\0');
  file.seekg(0);
  if (!file.read(regions.data(), tagSize)) return std::nullopt;
  file.seekg(size - 128);
  if (!file.read(regions.data() + tagSize, 128)) return std::nullopt;
  return regions;
}

}  // namespace

namespace {

// id3lib knows only the frames of the tag's own version, but taggers put version 4 date frames
// into version 3 tags; TagLib reads the album, year and genre of either version.
void FillAlbumFieldsWithTagLib(std::string_view Bytes, const TId3v2Layout& Layout, TSongTag& Song) {
  if (!Layout.Present || (Song.Year != 0 && !Song.Album.empty() && !Song.Genre.empty())) return;
  TSongTag other;
  OpenWithTagLib(WithoutExtendedHeader(Bytes.substr(0, Layout.TotalSize), Layout))->Fill(other);
  if (Song.Album.empty()) Song.Album = other.Album;
  if (Song.Year == 0) Song.Year = other.Year;
  if (Song.Genre.empty()) Song.Genre = other.Genre;
}

// A cue sheet track shows the tag of its audio file, with the sheet's title and performer.
TSongTagResult ReadCueTrackTag(const std::string& Item) {
  const TCueItemResult cue = ResolveCueItem(Item);
  if (!cue.Ok) return {false, cue.Error, {}};
  TSongTagResult result = ReadSongTag(cue.Range.AudioPath);
  if (!result.Ok) return result;
  if (!cue.Range.Title.empty()) result.Tag.Title = cue.Range.Title;
  if (!cue.Range.Performer.empty()) result.Tag.ArtistName = cue.Range.Performer;
  return result;
}

// Checks shared by every save; an empty text when the file may be written.
std::string WhyNotSaving(const std::string& FileName, const std::string& Target) {
  if (ParseCueItemName(FileName))
    return "A track of a cue sheet shares its file with the other tracks; its tag was not changed.";
  if (IsPlaying(FileName)) return "The song is being played; its tag cannot be saved now.";
  return WhyNotWritable(Target);
}

std::string SaveContainerFields(const std::string& FileName, const std::string& Target, const TSongFields& Fields) {
  const std::optional<std::string> bytes = ReadWholeFile(Target);
  if (!bytes) return "Cannot read the file " + FileName + ".";
  const TContainerRender render = RenderContainerFields(*bytes, Fields);
  if (!render.Ok) return "The tag of " + FileName + " was not changed: " + render.Error + ".";
  std::string error;
  if (!WriteFileAtomically(Target, render.Bytes, &error)) return "Cannot save the tag: " + error + ".";
  return "";
}

}  // namespace

void SetPlayingFileQuery(std::function<bool(const std::string&)> IsPlayingFile) {
  std::lock_guard<std::mutex> lock(GuardLock);
  PlayingQuery = std::move(IsPlayingFile);
}

TSongTagResult ReadSongTag(const std::string& FileName) {
  if (ParseCueItemName(FileName)) return ReadCueTrackTag(FileName);
  TSongTagResult result;
  if (IsTaggedContainer(FileName)) {
    // A container TagLib cannot parse still plays if the decoder takes it; it shows no tag.
    result.Tag = ReadContainerTag(FileName).value_or(TSongTag());
    result.Ok = true;
    return result;
  }
  const std::optional<std::string> bytes = ReadTagRegions(FileName);
  if (!bytes) {
    result.Error = "Cannot read the file " + FileName + ".";
    return result;
  }
  const TId3v2Layout layout = LocateId3v2(*bytes);
  ReadingBackend(*bytes, layout)->Fill(result.Tag);
  FillAlbumFieldsWithTagLib(*bytes, layout, result.Tag);
  result.Ok = true;
  return result;
}

std::string SaveSongFields(const std::string& FileName, const TSongFields& Fields) {
  const std::string target = ResolvedPath(FileName);
  if (std::string why = WhyNotSaving(FileName, target); !why.empty()) return why;
  if (IsTaggedContainer(target)) return SaveContainerFields(FileName, target, Fields);
  if (Fields.Title || Fields.Artist) return "Only the ratings of " + FileName + " can be saved.";
  return Fields.Ratings ? SaveSongRatings(FileName, *Fields.Ratings) : "";
}

bool SavesTitleAndArtist(const std::string& FileName) {
  return !ParseCueItemName(FileName) && IsTaggedContainer(ResolvedPath(FileName));
}

std::string SaveSongRatings(const std::string& FileName, const TRatings& Ratings) {
  const std::string target = ResolvedPath(FileName);
  if (std::string why = WhyNotSaving(FileName, target); !why.empty()) return why;
  if (IsTaggedContainer(target)) return SaveContainerFields(FileName, target, {std::nullopt, std::nullopt, Ratings});
  const std::optional<std::string> bytes = ReadWholeFile(target);
  if (!bytes) return "Cannot read the file " + FileName + ".";

  const TId3v2Layout layout = LocateId3v2(*bytes);
  if (IsOtherContainer(std::string_view(*bytes).substr(layout.Present ? layout.TotalSize : 0)))
    return FileName + " is not an MPEG audio file; its tag was not changed.";
  if (HasMisplacedTag(*bytes, layout))
    return "The tag of " + FileName + " is not at the start of the file; it was not changed.";
  const std::string tag = HasUndecodableText(*bytes, layout) ? std::string() : RenderWithRatings(*bytes, layout, Ratings);
  if (tag.empty()) return "The tag of " + FileName + " holds frames that cannot be kept; it was not changed.";

  std::string error;
  const std::string rest = bytes->substr(layout.Present ? layout.TotalSize : 0);
  if (!WriteFileAtomically(target, tag + rest, &error)) return "Cannot save the tag: " + error + ".";
  return "";
}

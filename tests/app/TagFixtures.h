#pragma once
// MP3 files for tag tests, made at test time, and an independent view of a file's ID3v2 frames.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <gtest/gtest.h>

inline std::string FileBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A fresh scratch folder per test program, removed when it ends.
inline std::filesystem::path ScratchFolder() {
  struct TScratch {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("tarq-tags-" + std::to_string(::getpid()));
    TScratch() {
      std::filesystem::remove_all(Path);
      std::filesystem::create_directories(Path);
    }
    ~TScratch() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const TScratch scratch;
  return scratch.Path;
}

// One second of a sine encoded by lame, without any tag; empty path when lame is missing.
inline std::filesystem::path UntaggedMp3() {
  static const std::filesystem::path made = [] {
    const auto wav = ScratchFolder() / "sine.wav";
    const auto mp3 = ScratchFolder() / "plain.mp3";
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 1 sine 440 2>/dev/null && "
                                "lame --quiet -b 128 -t '" + wav.string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0) return std::filesystem::path();
    return mp3;
  }();
  return made;
}

inline std::filesystem::path CopyToScratch(const std::filesystem::path& From, const std::string& Name) {
  const auto to = ScratchFolder() / Name;
  std::filesystem::remove(to);
  std::filesystem::copy_file(From, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return to;
}

// Where the first ID3v2 tag ends, read from the header here rather than by the code under test.
inline size_t AudioStart(const std::string& Bytes) {
  if (Bytes.size() < 10 || Bytes.compare(0, 3, "ID3") != 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  size_t size = 10 + ((p[6] & 0x7F) << 21 | (p[7] & 0x7F) << 14 | (p[8] & 0x7F) << 7 | (p[9] & 0x7F));
  if (p[3] == 4 && (p[5] & 0x10)) size += 10;
  return size < Bytes.size() ? size : Bytes.size();
}

// TagLib's reading of the ID3v2 frames: identifier and text, counted.
inline std::multiset<std::string> FramesSeenByTagLib(const std::filesystem::path& Path) {
  std::multiset<std::string> frames;
  TagLib::MPEG::File file(Path.c_str(), false);
  if (!file.isValid() || !file.hasID3v2Tag()) return frames;
  for (const TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    frames.insert(std::string(id.data(), id.size()) + " " + frame->toString().to8Bit(true));
  }
  return frames;
}

// A tag with everything the player shows, written by TagLib in either version, so that both
// reading paths are exercised.
inline void WriteFullTag(const std::filesystem::path& File, TagLib::ID3v2::Version Version) {
  TagLib::MPEG::File file(File.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  tag->setTitle(TagLib::String("Título", TagLib::String::UTF8));
  tag->setArtist("Somebody");
  auto* comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF16);
  comment->setText(TagLib::String("Ünïcode comment", TagLib::String::UTF8));
  tag->addFrame(comment);
  auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::Latin1);
  lyrics->setText("la la la");
  tag->addFrame(lyrics);
  auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  picture->setPicture(TagLib::ByteVector("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00rest", 15));
  tag->addFrame(picture);
  for (auto [id, url] : {std::pair{"WOAR", "http://artist.example"}, std::pair{"WCOM", "shop.example/cd"}}) {
    auto* link = new TagLib::ID3v2::UrlLinkFrame(TagLib::ByteVector(id));
    link->setUrl(url);
    tag->addFrame(link);
  }
  auto* mail = new TagLib::ID3v2::UserTextIdentificationFrame("Artist Email", TagLib::StringList("me@example.org"));
  tag->addFrame(mail);
  tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame("Mood", TagLib::StringList("2")));
  tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame("Preference", TagLib::StringList("good")));
  EXPECT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, Version));
}


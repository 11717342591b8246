/*
 * Parses XSPF with expat in namespace mode; static trampolines route expat's callbacks into one
 * TXspfParser. The parser keeps FPath, a stack of element local names, and FBases, a parallel
 * stack of base URIs. FBases starts with the list file's own URI and grows with each xml:base
 * attribute. Character data collects in FText between tags. When an element directly inside a
 * track ends, its trimmed text becomes a field of FTrack; when the track ends, an entry is emitted
 * if the track gained a location. Malformed XML or a missing root playlist element fails the whole
 * read.
 */
#include "playlist/XspfReader.h"

#include <expat.h>

#include <charconv>
#include <memory>
#include <vector>

#include "playlist/EntryLocation.h"
#include "playlist/UriReference.h"

namespace {

// Element names come from expat as "namespace local" (namespace processing on); XSPF files in
// the wild often lack the namespace, so only the local part is compared.
std::string_view LocalName(const XML_Char* Name) {
  const std::string_view name(Name);
  const size_t space = name.rfind(' ');
  // A name without a space has no namespace and is used as it stands.
  return space == std::string_view::npos ? name : name.substr(space + 1);
}

class TXspfParser {
 public:
  // The first base is the list file itself, so a bare "song.mp3" resolves beside the list.
  explicit TXspfParser(std::string_view ListPath) { FBases.push_back(FileUriOf(ListPath)); }

  TPlayListRead Parse(std::string_view Bytes) {
    TPlayListRead read;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, ' '),
                                                                          &XML_ParserFree);
    if (!parser) {
      read.Error = "Out of memory while reading the XSPF play list.";
      return read;
    }
    // expat hands this pointer back as the first argument of each handler below.
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &TXspfParser::Start, &TXspfParser::End);
    XML_SetCharacterDataHandler(parser.get(), &TXspfParser::Characters);
    // Fed in slices: expat takes an int length.
    constexpr size_t Slice = 1 << 20;
    do {
      // The last slice is marked final; an empty file still gets one final call with no bytes.
      const size_t size = std::min(Bytes.size(), Slice);
      const bool final = size == Bytes.size();
      if (XML_Parse(parser.get(), Bytes.data(), static_cast<int>(size), final) == XML_STATUS_ERROR) {
        read.Error = "The XSPF play list is not well-formed XML (line " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser.get())) + ").";
        return read;
      }
      Bytes.remove_prefix(size);
    } while (!Bytes.empty());
    if (!FSawPlaylist) {
      read.Error = "The file is not an XSPF play list: it has no <playlist> element.";
      return read;
    }
    read.Ok = true;
    read.Entries = std::move(FEntries);
    return read;
  }

 private:
  static void Start(void* Self, const XML_Char* Name, const XML_Char** Attributes) {
    static_cast<TXspfParser*>(Self)->OnStart(LocalName(Name), Attributes);
  }
  static void End(void* Self, const XML_Char* Name) { static_cast<TXspfParser*>(Self)->OnEnd(LocalName(Name)); }
  static void Characters(void* Self, const XML_Char* Text, int Length) {
    static_cast<TXspfParser*>(Self)->FText.append(Text, static_cast<size_t>(Length));
  }

  void OnStart(std::string_view Name, const XML_Char** Attributes) {
    // Each element inherits the base of the element around it; an xml:base on it is resolved
    // against that base, so nested bases build on each other.
    std::string base = FBases.back();
    // Attributes is a null-ended array of alternating names and values, the names also in
    // "namespace local" form.
    for (size_t i = 0; Attributes[i] && Attributes[i + 1]; i += 2)
      if (std::string_view(Attributes[i]) == "http://www.w3.org/XML/1998/namespace base")
        base = ResolveUriReference(base, Attributes[i + 1]);
    FBases.push_back(base);
    FPath.emplace_back(Name);
    // FText holds only the text since the last tag, so a field's text is its whole content when it
    // has no child elements.
    FText.clear();
    if (Name == "playlist" && FPath.size() == 1) FSawPlaylist = true;
    // A track at depth three resets FTrack, so no field carries over from one track to the next.
    if (InTrack() && FPath.size() == 3) FTrack = TTrack();
  }

  void OnEnd(std::string_view Name) {
    // Depth four is an element directly inside a track; elements nested deeper set no field.
    if (InTrack() && FPath.size() == 4) TakeField(Name);
    // This holds only when the track element itself ends; a track without a non-empty location is
    // dropped.
    if (InTrack() && FPath.size() == 3 && !FTrack.Location.empty()) FEntries.push_back(Entry());
    FPath.pop_back();
    FBases.pop_back();
    FText.clear();
  }

  // playlist / trackList / track
  bool InTrack() const {
    return FPath.size() >= 3 && FPath[0] == "playlist" && FPath[1] == "trackList" && FPath[2] == "track";
  }

  void TakeField(std::string_view Name) {
    const std::string text(TrimmedText());
    // Only the first non-empty location counts. It is resolved against the location element's own
    // base, which FBases still holds because OnEnd pops it only afterwards.
    if (Name == "location" && FTrack.Location.empty() && !text.empty())
      FTrack.Location = ResolveUriReference(FBases.back(), text);
    else if (Name == "title") FTrack.Title = text;
    else if (Name == "creator") FTrack.Creator = text;
    else if (Name == "duration") FTrack.Duration = text;
  }

  std::string_view TrimmedText() const {
    const size_t first = FText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return std::string_view(FText).substr(first, FText.find_last_not_of(" \t\r\n") - first + 1);
  }

  TPlayListEntry Entry() const {
    TPlayListEntry entry;
    // When FileUrlPath yields a path, that path is normalised and used; an empty result keeps the
    // resolved URI as the location.
    const std::string path = FileUrlPath(FTrack.Location);
    entry.Location = path.empty() ? FTrack.Location : NormalisePath(path);
    entry.Title = FTrack.Title;
    entry.Artist = FTrack.Creator;
    long long milliseconds = -1;
    const auto [stop, error] =
        std::from_chars(FTrack.Duration.data(), FTrack.Duration.data() + FTrack.Duration.size(), milliseconds);
    // A bad or negative duration leaves UnknownLength. The bound keeps the seconds within int, and
    // the rounding goes to the nearest second: 1500 ms gives 2, 1499 gives 1.
    if (error == std::errc() && milliseconds >= 0 && milliseconds / 1000 < (1LL << 30))
      entry.LengthSeconds = static_cast<int>((milliseconds + 500) / 1000);
    return entry;
  }

  struct TTrack {
    std::string Location, Title, Creator, Duration;
  };

  std::vector<std::string> FBases;
  std::vector<std::string> FPath;
  std::string FText;
  TTrack FTrack;
  bool FSawPlaylist = false;
  std::vector<TPlayListEntry> FEntries;
};

}  // namespace

TPlayListRead ParseXspf(std::string_view Bytes, std::string_view ListPath) {
  return TXspfParser(ListPath).Parse(Bytes);
}

#pragma once
// Where an ID3v2 tag sits in a file's bytes, and what frames it holds, read straight from the
// bytes without either tag library. Saving uses it to keep everything after the tag unchanged
// and to notice when a library has not understood every frame of a tag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TId3v2Layout {
  bool Present = false;
  uint8_t Major = 0;     // 2, 3 or 4
  uint8_t Revision = 0;
  uint8_t Flags = 0;
  size_t TotalSize = 0;  // header, body and footer: the audio starts here
  size_t DeclaredSize = 0;  // the same as the header says it, even past the end of the bytes
};

// The tag at the start of Bytes (the first ten are enough for its size); Present is false when
// there is none or its header is damaged.
// A size that runs past the end of the bytes is cut to the bytes there are.
TId3v2Layout LocateId3v2(std::string_view Bytes);

// The identifiers of the frames in the tag, in order, stopping at padding or at the first frame
// header that cannot be one. Tag-wide unsynchronisation and the extended header are handled.
std::vector<std::string> ListId3v2Frames(std::string_view Bytes, const TId3v2Layout& Layout);

// True when a frame of the tag is compressed or encrypted. Frames are looked for as id3lib
// finds them, which is more than ListId3v2Frames lists: past empty frames and frames with odd
// identifiers, and after an extended header sized by its flags rather than by its size field.
bool HasPackedFrames(std::string_view Bytes, const TId3v2Layout& Layout);

// True when a version 4 text frame says it holds UTF-8 but does not: TagLib would write it
// back empty.
bool HasUndecodableText(std::string_view Bytes, const TId3v2Layout& Layout);

// The tag without its extended header, which TagLib misreads (it then misses the last frame).
// The header only carries a checksum and restrictions that a rewritten tag cannot keep anyway.
std::string WithoutExtendedHeader(std::string_view TagBytes, const TId3v2Layout& Layout);

// True when a text frame of a version 2 or 3 tag uses an encoding only version 4 defines
// (UTF-16 big-endian without a byte-order mark, UTF-8).
bool HasLaterEncodings(std::string_view Bytes, const TId3v2Layout& Layout);

// True when the last 128 bytes are an ID3v1 tag.
bool HasId3v1(std::string_view Bytes);

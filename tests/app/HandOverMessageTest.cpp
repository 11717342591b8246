// The hand-over message between two copies of the player: paths arrive byte for byte, and
// anything that is not exactly a list of paths is refused.
#include <gtest/gtest.h>

#include "app/HandOverMessage.h"

namespace {

using TPaths = std::vector<std::string>;

TEST(HandOverMessage, HostilePathsArriveAsTheSameBytes) {
  const std::vector<TPaths> cases = {
      {},
      {"/music/song.mp3"},
      {"/music/two\nlines.mp3", "/music/\"quoted\" 'name'.mp3", "-rf", "--help", "/music/$(touch x);`id`.mp3"},
      {"/music/latin1-\xE9\xE8.mp3", "/music/broken-\xC3.mp3", "/music/\xFF\xFE.wav", std::string(4096, 'p')},
  };
  for (const TPaths& paths : cases) {
    const THandOverRead read = DecodeHandOver(EncodeHandOver(paths));
    EXPECT_EQ(read.State, THandOverParse::Complete);
    EXPECT_EQ(read.Paths, paths);
  }
}

TEST(HandOverMessage, EveryCutOfAMessageAsksForMore) {
  const std::string message = EncodeHandOver({"/a b.mp3", "-x\n"});
  for (size_t cut = 0; cut < message.size(); ++cut)
    EXPECT_EQ(DecodeHandOver(message.substr(0, cut)).State, THandOverParse::Incomplete) << cut;
}

TEST(HandOverMessage, AnythingElseIsRefused) {
  const std::string head = "TARQ-HANDOVER 1\n";
  const std::vector<std::string> cases = {
      "/music/song.mp3",                      // the old bare form
      "TARQ-HANDOVER 2\n0\n",                 // another version
      head + "x\n",                           // count not a number
      head + "+1\n1\na",                      // signs are no digits
      head + "\n",                            // empty count
      head + "1\n0\n",                        // empty path
      head + std::string("1\n3\na\0b", 7),      // NUL inside a path
      head + "1\n1\nab",                      // bytes after the last path
      head + "0\n0\n",                        // ditto
      head + "99999999\n",                    // far too many paths
      head + "1\n5000\n",                     // a path longer than any path
      head + "1\n-1\nx",
      head + "1\n01\na",                      // a leading zero: not the form the sender writes
      head + "01\n1\na",
  };
  for (const std::string& message : cases)
    EXPECT_EQ(DecodeHandOver(message).State, THandOverParse::Malformed) << message;
}

}  // namespace

/*
 * Checks through a table of cases that QtNameFilters turns pipe-separated description and pattern
 * pairs into Qt's name filter text, joined by double semicolons, with the semicolons between
 * patterns becoming spaces.
 */
#include <gtest/gtest.h>

#include "app/FileDialog.h"

namespace {

TEST(FileDialogFilter, PairsBecomeQtNameFilters) {
  const struct {
    const char* Filter;
    const char* Qt;
  } Cases[] = {
      {"Tarq Playlist|*.pl|Winamp Playlist|*.m?u", "Tarq Playlist (*.pl);;Winamp Playlist (*.m?u)"},
      {"Mp3, Wav, and CDA files|*.mp?;*.wav;*.cda", "Mp3, Wav, and CDA files (*.mp? *.wav *.cda)"},
      {"Odd|*.x|Dangling", "Odd (*.x)"},  // a description without patterns is dropped
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(QtNameFilters(C.Filter).toStdString(), C.Qt) << C.Filter;
}

}  // namespace

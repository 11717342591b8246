#pragma once
// The player's own four ratings of a song, kept in the tag as user text frames ("TXXX") whose
// description names the rating and whose text is the chosen item's index in decimal.
#include <array>
#include <string>
#include <vector>

constexpr int RatingCount = 4;
constexpr int NoRating = -1;

struct TRatingKind {
  const char* Description;             // the frame's description text
  std::vector<std::string> Items;      // the choices; the stored value is the index
};

// Tempo, Mood, Situation, Preference, in that order.
const std::array<TRatingKind, RatingCount>& RatingKinds();

using TRatings = std::array<int, RatingCount>;  // NoRating when nothing is chosen

// The stored text read as a decimal number, as the list's selected index; text that does not
// start with a number reads as 0.
int RatingFromText(const std::string& Text);

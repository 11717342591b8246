/*
 * Holds the fixed table of four rating kinds with their choices, and reads a stored rating back as
 * an index.
 */
#include "app/tags/Ratings.h"

#include <cstdlib>

const std::array<TRatingKind, RatingCount>& RatingKinds() {
  static const std::array<TRatingKind, RatingCount> kinds = {{
      {"Tempo", {"Very Fast", "Fast", "Moderate", "Slow", "Very Slow", "None"}},
      {"Mood", {"Wild", "Upbeat", "Morose", "Mellow", "Tranquil", "Comatose"}},
      {"Situation", {"Dance", "Party", "Romantic", "Dinner", "Background", "Seasonal", "Rave", "Drunken Brawl"}},
      {"Preference", {"Excellent", "Very Good", "Good", "Fair", "Poor", "Bad Taste"}},
  }};
  return kinds;
}

int RatingFromText(const std::string& Text) {
  // Base 10 with an optional sign: "3" gives 3, "-1" gives NoRating and "abc" gives 0.
  return static_cast<int>(std::strtol(Text.c_str(), nullptr, 10));
}

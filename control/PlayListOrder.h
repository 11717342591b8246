#pragma once
// The four re-orderings of a playlist's items.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Ascending by the lower-cased whole text (folders included), compared byte by byte. Items whose
// lower-cased texts are equal keep their old order.
void SortByName(std::vector<std::string>& Items);

// Exchanges items i and n - 1 - i.
void ReverseItems(std::vector<std::string>& Items);

// The linear congruential generator the shuffle draws from: 64-bit state, state * 22695477 + 1,
// yielding bits 32..62.
class TRandomGenerator {
 public:
  void Seed(uint64_t Value) { FState = Value; }
  uint32_t Next() {
    FState = FState * 22695477u + 1u;
    return static_cast<uint32_t>(FState >> 32) & 0x7FFFFFFFu;
  }

 private:
  uint64_t FState = 0;
};

// Calendar time in whole seconds.
using TSecondsClock = std::function<int64_t()>;
int64_t CalendarSeconds();

// For i from 0: reseed with the clock, t := a + i * n, r := (t != 0 ? draw mod t : 0),
// a := (r * 2i) mod n, exchange items i and a. Draws within one second are all alike, which is
// what the generator has always done; the arithmetic is 64-bit so long lists do not overflow.
void ShuffleItems(std::vector<std::string>& Items, const TSecondsClock& Clock);

// A song's length in milliseconds, or nothing when it cannot be told.
using TSongLengthFn = std::function<std::optional<int64_t>(const std::string& Item)>;

// Shortest first; unknown lengths last; equal lengths keep their old order. Each item's length
// is asked once.
void SortByLength(std::vector<std::string>& Items, const TSongLengthFn& LengthOf);

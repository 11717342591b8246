/*
 * Reorders a playlist's items in place. The name and length sorts compute one key per item, stably
 * sort an index array by those keys, then move the strings into that order. Reversal swaps
 * mirrored pairs. The shuffle reseeds from the clock before every draw.
 */
#include "control/PlayListOrder.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <utility>

namespace {

std::string LowerCase(const std::string& Text) {
  std::string lower(Text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Rearranges Items into the order Order lists (old indexes), moving the strings, not copying.
void ApplyOrder(std::vector<std::string>& Items, const std::vector<size_t>& Order) {
  std::vector<std::string> sorted;
  sorted.reserve(Items.size());
  for (size_t index : Order) sorted.push_back(std::move(Items[index]));
  Items = std::move(sorted);
}

template <typename Key>
void StableSortByKey(std::vector<std::string>& Items, const std::vector<Key>& Keys) {
  std::vector<size_t> order(Items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Each comparison looks up precomputed keys by index, so each key is built once per item.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Keys[a] < Keys[b]; });
  ApplyOrder(Items, order);
}

}  // namespace

void SortByName(std::vector<std::string>& Items) {
  std::vector<std::string> keys;
  keys.reserve(Items.size());
  for (const std::string& item : Items) keys.push_back(LowerCase(item));
  StableSortByKey(Items, keys);
}

void ReverseItems(std::vector<std::string>& Items) {
  const size_t n = Items.size();
  for (size_t i = 0; i < n / 2; ++i) std::swap(Items[i], Items[n - 1 - i]);
}

int64_t CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void ShuffleItems(std::vector<std::string>& Items, const TSecondsClock& Clock) {
  const int64_t n = static_cast<int64_t>(Items.size());
  if (n <= 1) return;
  TRandomGenerator generator;
  int64_t a = 0;
  for (int64_t i = 0; i < n; ++i) {
    generator.Seed(static_cast<uint64_t>(Clock()));
    const int64_t t = a + i * n;
    // t is 0 only at i = 0 with a = 0, giving r = 0. For n = 3, i = 1, a = 0: t = 3, then a =
    // (draw mod 3 * 2) mod 3.
    const int64_t r = t != 0 ? static_cast<int64_t>(generator.Next()) % t : 0;
    a = (r * 2 * i) % n;
    std::swap(Items[i], Items[a]);
  }
}

void SortByLength(std::vector<std::string>& Items, const TSongLengthFn& LengthOf) {
  // Unknown lengths sort after every known one.
  std::vector<std::pair<bool, int64_t>> keys;
  keys.reserve(Items.size());
  for (const std::string& item : Items) {
    const std::optional<int64_t> length = LengthOf(item);
    // Pairs compare the missing flag first (false before true), so known lengths lead, and unknown
    // ones tie at 0.
    keys.emplace_back(!length.has_value(), length.value_or(0));
  }
  StableSortByKey(Items, keys);
}

/*
 * Tests the playlist orderings: sorting by name, reversing, shuffling and sorting by length. The
 * name sort is compared with a reference exchange loop on a fixed case and on 400 random names
 * that stay distinct after case folding. The shuffle is pinned down by its generator's exact
 * outputs and by a clock hook the test controls. The length sort uses a lookup that counts its
 * queries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "control/PlayListOrder.h"

namespace {

using TItems = std::vector<std::string>;

// Only ASCII A to Z are folded, so the bytes of "é" keep their values in comparisons.
std::string Lower(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

// The exchange loop the name order has always run: quadratic, kept here as the reference.
void ExchangeSort(TItems& Items) {
  // Each position i ends up holding the least of the remaining names, but equal names can be
  // reordered by the swaps, so the reference is only compared on distinct names.
  for (size_t i = 0; i < Items.size(); ++i)
    for (size_t j = i + 1; j < Items.size(); ++j)
      if (Lower(Items[i]) > Lower(Items[j])) std::swap(Items[i], Items[j]);
}

TEST(NameOrder, CaseIgnoredFoldersFirst) {
  TItems items = {"/music/Bravo.mp3", "/music/alpha.mp3", "/zz/a.mp3", "/Music/Charlie.mp3", "/a/z.mp3"};
  SortByName(items);
  // Paths compare case-blind byte by byte, and '/' is below every letter, so "/music/Bravo" and
  // "/Music/Charlie" meet at the same folder and are then ordered by b before c.
  EXPECT_EQ(items, (TItems{"/a/z.mp3", "/music/alpha.mp3", "/music/Bravo.mp3", "/Music/Charlie.mp3", "/zz/a.mp3"}));
}

TEST(NameOrder, SameOrderAsTheExchangeLoopForDistinctNames) {
  std::mt19937 random(7);
  const std::string letters = "aAbB/._éz0";
  TItems items;
  std::set<std::string> seen;
  while (items.size() < 400) {
    std::string name;
    for (int k = 0, n = 1 + random() % 8; k < n; ++k) name += letters[random() % letters.size()];
    // Names equal after folding are rejected, because the exchange loop may reorder such ties
    // while SortByName keeps them in input order.
    if (seen.insert(Lower(name)).second) items.push_back(name);
  }
  TItems expected = items;
  ExchangeSort(expected);
  SortByName(items);
  EXPECT_EQ(items, expected);
}

TEST(NameOrder, NamesEqualButForCaseKeepTheirOrder) {
  TItems items = {"b", "B", "a", "A"};
  SortByName(items);
  // Each tie keeps its input order, which is why lower case comes first here.
  EXPECT_EQ(items, (TItems{"a", "A", "b", "B"}));
}

TEST(Reverse, ExchangesMirroredPairs) {
  TItems five = {"0", "1", "2", "3", "4"};
  ReverseItems(five);
  EXPECT_EQ(five, (TItems{"4", "3", "2", "1", "0"}));
  TItems none;
  ReverseItems(none);
  EXPECT_TRUE(none.empty());
}

TEST(RandomOrder, GeneratorSequence) {
  TRandomGenerator generator;
  generator.Seed(1000);
  EXPECT_EQ(generator.Next(), 5u);
  // The seed is wider than 32 bits, so the draws depend on the state holding all 64 bits.
  generator.Seed(0x123456789ABCDEFull);  // the state wraps at 64 bits
  EXPECT_EQ(generator.Next(), 1231223958u);
  EXPECT_EQ(generator.Next(), 1030663695u);
  EXPECT_EQ(generator.Next(), 834214035u);
}

TEST(RandomOrder, ReseedsFromTheClockBeforeEveryDraw) {
  // Seed 1000 always draws 5: i=1 swaps 1,2; i=2 swaps 2,0; i=3 swaps 3,2.
  TItems four = {"0", "1", "2", "3"};
  int reads = 0;
  ShuffleItems(four, [&] { ++reads; return int64_t{1000}; });
  EXPECT_EQ(four, (TItems{"1", "2", "3", "0"}));
  // A list of four items reads the clock four times.
  EXPECT_EQ(reads, 4);

  TItems five = {"0", "1", "2", "3", "4"};
  ShuffleItems(five, [] { return int64_t{1765500000}; });
  EXPECT_EQ(five, (TItems{"0", "1", "4", "2", "3"}));

  // A big list keeps every item (no overflow of a + i * n).
  TItems many;
  // 70000 squared is about 4.9 billion, beyond 32 bits; sorting both copies afterwards checks that
  // the shuffle only permuted them.
  for (int i = 0; i < 70000; ++i) many.push_back(std::to_string(i));
  TItems shuffled = many;
  ShuffleItems(shuffled, [] { return int64_t{1765500001}; });
  EXPECT_NE(shuffled, many);
  std::sort(shuffled.begin(), shuffled.end());
  std::sort(many.begin(), many.end());
  EXPECT_EQ(shuffled, many);
}

TEST(LengthOrder, ShortestFirstUnknownLastTiesKeepTheirOrder) {
  const std::map<std::string, std::optional<int64_t>> lengths = {
      {"long", 300000}, {"short", 1000}, {"tie1", 5000}, {"tie2", 5000}, {"unknown1", std::nullopt},
      {"unknown2", std::nullopt}, {"zero", 0}};
  TItems items = {"unknown1", "long", "tie1", "unknown2", "short", "tie2", "zero"};
  int asked = 0;
  SortByLength(items, [&](const std::string& Item) { ++asked; return lengths.at(Item); });
  // A length of 0 counts as known and comes first, and items of unknown length follow all known
  // ones in their input order.
  EXPECT_EQ(items, (TItems{"zero", "short", "tie1", "tie2", "long", "unknown1", "unknown2"}));
  // There is one lookup per item, not one per comparison.
  EXPECT_EQ(asked, 7);
}

}  // namespace

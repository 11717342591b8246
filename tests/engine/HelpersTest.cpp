/*
 * Checks small value and memory helpers: clamping and range tests, pattern fills, overlapping
 * moves and comparisons, zero-filled global blocks that know their size, and 8- and 16-bit sample
 * clipping that sets the global Overflow flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/GlobalMem.h"
#include "engine/PcmClip.h"
#include "engine/ValueHelpers.h"

namespace {

// MinMax applies the lower bound first, so MinMax(5, 10, 0) is 10. Limit orders the bounds, giving
// 5. InMinMax needs ordered bounds, while InRange accepts either order.
TEST(ValueHelpers, MinMaxTestsTheLowerBoundFirstWhileLimitAcceptsEitherOrder) {
  EXPECT_EQ(MinMax(5, 10, 0), 10);
  EXPECT_EQ(Limit(5, 10, 0), 5);
  EXPECT_EQ(Limit(-3, 10, 0), 0);
  EXPECT_EQ(Limit(12, 10, 0), 10);
  EXPECT_EQ(MinMax(12, 0, 10), 10);
  EXPECT_TRUE(InMinMax(10, 0, 10));
  EXPECT_FALSE(InMinMax(5, 10, 0));
  EXPECT_TRUE(InRange(5, 10, 0));
  EXPECT_EQ(Min(-1, 1), -1);
  EXPECT_EQ(Max(-1, 1), 1);
}

TEST(ValueHelpers, FillMoveCompare) {
  uint8_t bytes[7];
  // The 32-bit pattern is written low byte first. The three leftover bytes take only the low byte,
  // 0x11.
  GlobalFillLong(bytes, 7, 0x44332211u);
  const uint8_t expected[7] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x11, 0x11};
  EXPECT_EQ(std::memcmp(bytes, expected, 7), 0);
  GlobalFillMem(bytes, 3, 0x80);
  EXPECT_EQ(bytes[2], 0x80);
  EXPECT_EQ(bytes[3], 0x44);

  // Overlapping moves in both directions.
  uint8_t area[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The source comes first: six bytes from area are moved to area + 2, overlapping upward.
  GlobalMoveMem(area, area + 2, 6);
  const uint8_t up[8] = {1, 2, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(area, up, 8), 0);
  GlobalMoveMem(area + 2, area, 6);
  const uint8_t down[8] = {1, 2, 3, 4, 5, 6, 5, 6};
  EXPECT_EQ(std::memcmp(area, down, 8), 0);
  EXPECT_TRUE(GlobalCmpMem(up, up, 8));
  EXPECT_FALSE(GlobalCmpMem(up, down, 8));

  int32_t a = 1, b = 2;
  SwapLong(a, b);
  EXPECT_EQ(a, 2);
  char* p = reinterpret_cast<char*>(area);
  incHuge(p, 5);
  EXPECT_EQ(p, reinterpret_cast<char*>(area) + 5);
}

TEST(GlobalMem, BlocksAreZeroFilledAndKnowTheirSize) {
  auto* block = static_cast<uint8_t*>(GlobalAllocMem(100));
  EXPECT_EQ(GlobalMemSize(block), 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
  block[5] = 7;
  // Reallocating to 200 bytes gives a fresh zeroed block, so byte 5 goes back to 0.
  GlobalReAllocMem(block, 200);
  EXPECT_EQ(GlobalMemSize(block), 200);
  EXPECT_EQ(block[5], 0);  // contents are not kept
  GlobalFreeMem(block);
  // GlobalFreeMem sets the caller's pointer to null, which makes the second free below do nothing.
  EXPECT_EQ(block, nullptr);
  GlobalFreeMem(block);  // freeing an absent block is harmless
  EXPECT_EQ(GlobalMemSize(nullptr), 0);
  EXPECT_THROW(GlobalAllocMem(-1), std::bad_alloc);
}

// Overflow is set on any clipped sample and is never cleared by the clip functions themselves.
TEST(PcmClip, LimitsAndRaisesOverflow) {
  Overflow = false;
  EXPECT_EQ(pcmSampleClip16(32767), 32767);
  EXPECT_EQ(pcmSampleClip8(-128), -128);
  EXPECT_FALSE(Overflow);
  EXPECT_EQ(pcmSampleClip16(40000), 32767);
  EXPECT_TRUE(Overflow);
  Overflow = false;
  EXPECT_EQ(pcmSampleClip16(-40000), -32768);
  EXPECT_TRUE(Overflow);
  Overflow = false;
  EXPECT_EQ(pcmSampleClip8(128), 127);
  EXPECT_TRUE(Overflow);
  EXPECT_EQ(pcmSampleClip8(0), 0);
  EXPECT_TRUE(Overflow);  // only its users reset it
  Overflow = false;
}

}  // namespace

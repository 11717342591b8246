/*
 * Builds the 256-entry A-law and mu-law expansion tables on first use by running each law's
 * expansion over every code, so a lookup is just an index by the coded byte.
 */
#include "platform/codecs/G711.h"

#include <array>

namespace {

constexpr int kSignBit = 0x80;
constexpr int kQuantMask = 0x0F;
constexpr int kSegMask = 0x70;
constexpr int kSegShift = 4;
constexpr int kMuLawBias = 0x84;

int16_t ExpandALaw(uint8_t Code) {
  const int a = Code ^ 0x55;
  int t = (a & kQuantMask) << 4;
  const int seg = (a & kSegMask) >> kSegShift;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    if (seg > 1) t <<= seg - 1;
  }
  // A set sign bit gives the positive sample.
  return static_cast<int16_t>((a & kSignBit) ? t : -t);
}

int16_t ExpandMuLaw(uint8_t Code) {
  const int u = ~Code & 0xFF;
  int t = ((u & kQuantMask) << 3) + kMuLawBias;
  t <<= (u & kSegMask) >> kSegShift;
  // Example: code 0xFF gives u = 0 and t = 0x84, and with the sign bit clear the sample is t -
  // bias = 0.
  return static_cast<int16_t>((u & kSignBit) ? (kMuLawBias - t) : (t - kMuLawBias));
}

template <int16_t (*Expand)(uint8_t)>
std::array<int16_t, 256> BuildTable() {
  std::array<int16_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = Expand(static_cast<uint8_t>(i));
  return table;
}

}  // namespace

const int16_t* G711ALawTable() {
  static const std::array<int16_t, 256> table = BuildTable<ExpandALaw>();
  return table.data();
}

const int16_t* G711MuLawTable() {
  static const std::array<int16_t, 256> table = BuildTable<ExpandMuLaw>();
  return table.data();
}

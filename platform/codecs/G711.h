#pragma once
// CCITT G.711 expansion: one A-law or mu-law byte to a 16-bit linear sample.
#include <cstdint>

// 256-entry tables indexed by the coded byte.
const int16_t* G711ALawTable();
const int16_t* G711MuLawTable();

inline int16_t ALawToLinear(uint8_t Code) { return G711ALawTable()[Code]; }
inline int16_t MuLawToLinear(uint8_t Code) { return G711MuLawTable()[Code]; }

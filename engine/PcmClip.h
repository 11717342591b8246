#pragma once
// Sample clipping for processors that compute samples. Overflow records that a clip happened;
// only its users reset it.
#include <atomic>
#include <cstdint>

extern std::atomic<bool> Overflow;

// 8-bit samples are processed as value - 128 and stored back + 128.
inline int32_t pcmSampleClip8(int32_t Value) {
  if (Value < -128) { Overflow.store(true, std::memory_order_relaxed); return -128; }
  if (Value > 127) { Overflow.store(true, std::memory_order_relaxed); return 127; }
  return Value;
}

inline int32_t pcmSampleClip16(int32_t Value) {
  if (Value < -32768) { Overflow.store(true, std::memory_order_relaxed); return -32768; }
  if (Value > 32767) { Overflow.store(true, std::memory_order_relaxed); return 32767; }
  return Value;
}

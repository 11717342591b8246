#pragma once
// Multimedia timers: periodic (or one-shot) callbacks on a timer thread of their own, steered
// by the steady clock. A killed timer makes no further call once timeKillEvent returns (unless
// it is killed from inside its own callback, which returns first).
#include <cstdint>

constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t TIMERR_NOCANDO = 97;
constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;

struct TTimeCaps {
  uint32_t wPeriodMin;
  uint32_t wPeriodMax;
};

using TTimeCallback = void (*)(uint32_t TimerID, uint32_t Msg, uintptr_t User, uintptr_t Reserved1, uintptr_t Reserved2);

uint32_t timeGetDevCaps(TTimeCaps* Caps, uint32_t Size);
// The clock needs no raised resolution; the calls are counted so they can be paired.
uint32_t timeBeginPeriod(uint32_t Period);
uint32_t timeEndPeriod(uint32_t Period);
// Resolution is accepted and ignored (the steady clock is used as finely as it goes). One-shot
// timers are killed like periodic ones.
// 0 when the timer could not be made.
uint32_t timeSetEvent(uint32_t Delay, uint32_t Resolution, TTimeCallback Callback, uintptr_t User, uint32_t Flags);
uint32_t timeKillEvent(uint32_t TimerID);
// Number of timeBeginPeriod calls not yet ended (for checking that they are paired).
int timeActivePeriods();

// Exact conversion between player ticks and nanoseconds. A tick is 2048 periods of the
// 1193182 Hz timer clock, 1716.4 us and a fraction, so tick times are kept as integer
// ratios and rounded once. The straight product overflows 64 bits after about two
// hours of ticks; splitting off whole multiples of 1193182 ticks (exactly 2048 s)
// first keeps every intermediate below 2.5e18 for centuries of ticks.
//
// Contract: arguments are >= 0.
#pragma once

#include <cstdint>

#include "sound/core/tick_clock.h"

namespace klaviatura {

inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// kTimerHz ticks last exactly this long.
inline constexpr std::int64_t kNanosecondsPerTimerHzTicks =
    kTimerPeriodsPerTick * kNanosecondsPerSecond;

namespace tick_time_detail {
// ticks * 2048e9 / 1193182, with `bias` added to the remainder's numerator before the
// division (0 rounds down, 1193182 / 2 to the nearest, 1193181 up).
constexpr std::int64_t ScaledTicks(Tick ticks, std::int64_t bias) {
  const std::int64_t whole = ticks / kTimerHz;
  const std::int64_t rest = ticks % kTimerHz;
  return whole * kNanosecondsPerTimerHzTicks +
         (rest * kNanosecondsPerTimerHzTicks + bias) / kTimerHz;
}
}  // namespace tick_time_detail

// Nanoseconds from tick 0 to tick `ticks`, rounded to the nearest.
constexpr std::int64_t NanosecondsOfTicksRounded(Tick ticks) {
  return tick_time_detail::ScaledTicks(ticks, kTimerHz / 2);
}

// The same, rounded up: the first whole nanosecond at which tick `ticks` has occurred.
constexpr std::int64_t NanosecondsOfTicksCeiling(Tick ticks) {
  return tick_time_detail::ScaledTicks(ticks, kTimerHz - 1);
}

// Whole ticks that have occurred `nanoseconds` after tick 0.
constexpr Tick TicksOfNanoseconds(std::int64_t nanoseconds) {
  const std::int64_t whole = nanoseconds / kNanosecondsPerTimerHzTicks;
  const std::int64_t rest = nanoseconds % kNanosecondsPerTimerHzTicks;
  return whole * kTimerHz + rest * kTimerHz / kNanosecondsPerTimerHzTicks;
}

}  // namespace klaviatura

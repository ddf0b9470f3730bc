// Where in the output stream something happens: a sample number and a fraction of a
// sample, and the exact mapping of player ticks onto it.
//
// The output runs at 48 kHz. A tick is 2048 periods of the 1.193182 MHz timer clock,
// so tick k of a run anchored at sample s0 and tick k0 begins at
//   s0 + (k - k0) * 48000 * 2048 / 1193182
// samples. SampleOfTick does that division exactly in 128-bit integers, so no tick of
// a run, however long, lands anywhere but where the arithmetic says; only the final
// fraction is rounded, to a double.
#pragma once

#include <compare>
#include <cstdint>

#include "sound/core/tick_clock.h"

namespace klaviatura {

inline constexpr std::int64_t kSampleRate = 48000;

// 128-bit integers for the exact tick arithmetic (__extension__ keeps -Wpedantic quiet).
__extension__ typedef __int128 Int128;

struct SamplePosition {
  std::int64_t whole = 0;
  double fraction = 0.0;  // in [0, 1)

  // The position as one number, for measurements; loses precision far from zero.
  double Value() const { return static_cast<double>(whole) + fraction; }

  friend bool operator==(const SamplePosition&, const SamplePosition&) = default;
  friend std::partial_ordering operator<=>(const SamplePosition& left,
                                           const SamplePosition& right) {
    if (left.whole != right.whole) return left.whole <=> right.whole;
    return left.fraction <=> right.fraction;
  }
};

// `whole` plus numerator / denominator, with the division floored, so the fraction
// stays in [0, 1) for negative offsets too.
SamplePosition SamplePositionOf(std::int64_t whole, Int128 numerator, std::int64_t denominator);

// The first sample of tick `tick` in a run whose tick `anchorTick` begins at sample
// `anchorSample`.
SamplePosition SampleOfTick(Tick tick, Tick anchorTick, std::int64_t anchorSample);

}  // namespace klaviatura

/*
 * Places ticks on the sample timeline: SampleOfTick builds the exact offset as a ratio over
 * kTimerHz, and SamplePositionOf floors it into whole frames and a fraction.
 */
#include "sound/core/stream_time.h"

namespace klaviatura {

SamplePosition SamplePositionOf(Frames whole, Int128 numerator, std::int64_t denominator) {
  Int128 quotient = numerator / denominator;
  Int128 remainder = numerator % denominator;
  // Division truncates toward zero, so tick -1 from anchor 0 gives -82 and -463076; this turns
  // them into -83 and 730106. Needs a positive denominator.
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  return {
      whole + Frames(static_cast<std::int64_t>(quotient)),
      static_cast<double>(static_cast<std::int64_t>(remainder)) / static_cast<double>(denominator)};
}

SamplePosition SampleOfTick(Tick tick, Tick anchorTick, Frames anchorSample) {
  // Widened before multiplying, so the product cannot overflow 64 bits on huge tick distances.
  const Int128 numerator =
      static_cast<Int128>((tick - anchorTick).Count()) * kSampleRate * kTimerPeriodsPerTick;
  return SamplePositionOf(anchorSample, numerator, kTimerHz);
}

}  // namespace klaviatura

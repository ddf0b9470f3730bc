/*
 * Converts between std::chrono times and the OS's forms, clamping spans the OS cannot take; the
 * clock's own reading passes through the same conversion.
 */
#include "base/system_time.h"

#include <algorithm>
#include <limits>

namespace klaviatura {

timespec TimespecOf(std::chrono::nanoseconds span) {
  const std::chrono::nanoseconds nonNegative = std::max(span, std::chrono::nanoseconds::zero());
  // Seconds come off first, leaving 0 to 999,999,999 ns: 1,000,000,001 ns gives 1 s and 1 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(nonNegative);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((nonNegative - seconds).count())};
}

MonotonicTime MonotonicTimeOf(const timespec& reading) {
  return MonotonicTime(std::chrono::seconds(reading.tv_sec) +
                       std::chrono::nanoseconds(reading.tv_nsec));
}

int PollMilliseconds(std::optional<std::chrono::milliseconds> span) {
  if (!span) return -1;
  // Clamped in the wider type, before the cast to int could change the value.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      span->count(), 0, std::numeric_limits<int>::max()));
}

MonotonicTime MonotonicClock::now() noexcept {
  timespec reading{};
  clock_gettime(CLOCK_MONOTONIC, &reading);
  return MonotonicTimeOf(reading);
}

}  // namespace klaviatura

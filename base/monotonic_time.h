// The program's one reader of CLOCK_MONOTONIC: the clock of the player's ticks, of
// the audio stream's timestamps and of the keys' arrival times, so that times taken
// anywhere in the program compare with each other. It is async-signal-safe (it is
// clock_gettime alone), so the terminal's restoring writes in a signal handler time
// their patience with it too.
#pragma once

#include <time.h>

#include <cstdint>

namespace klaviatura {

// CLOCK_MONOTONIC in nanoseconds.
inline std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace klaviatura

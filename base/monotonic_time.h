// The program's one clock, CLOCK_MONOTONIC: the clock of the player's ticks, of the
// audio stream's timestamps, of the keys' arrival times and of the session's times,
// so that times taken anywhere in the program compare with each other.
//
// A moment is a MonotonicTime (a std::chrono time point of MonotonicClock), a span of
// time a std::chrono duration; bare counts of nanoseconds or milliseconds appear only
// where a figure is printed or stored. A core never reads the clock: it is handed
// times of these types, real ones by a backend, virtual ones by a test. The OS's
// forms of time (timespec, poll()'s milliseconds) are met in base/system_time.h only.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace klaviatura {

struct MonotonicClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MonotonicClock>;
  static constexpr bool is_steady = true;

  // Only clock_gettime, so it may be read inside a signal handler too.
  static time_point now() noexcept;
};

using MonotonicTime = MonotonicClock::time_point;

// The clock's reading as a count of nanoseconds, for code that does its arithmetic on
// plain numbers (figures, sample clocks).
inline std::int64_t MonotonicNanoseconds() {
  return MonotonicClock::now().time_since_epoch().count();
}

// A moment on the clock as its count since the clock's start, in the moment's own
// unit: what a test's failure message shows.
template <class Duration>
std::ostream& operator<<(std::ostream& out,
                         std::chrono::time_point<MonotonicClock, Duration> time) {
  return out << time.time_since_epoch().count();
}

}  // namespace klaviatura

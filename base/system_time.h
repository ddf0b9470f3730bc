// The program's times to and from the forms the OS takes and gives: timespec (of
// clock_gettime and ppoll) and poll()'s time-out in whole milliseconds. Every such
// conversion is here; the rest of the program counts time in std::chrono types
// (base/monotonic_time.h). Only what calls the OS includes this.
#pragma once

#include <time.h>

#include <chrono>
#include <optional>

#include "base/monotonic_time.h"

namespace klaviatura {

// A span of at least zero as a timespec (of ppoll's time-out).
timespec TimespecOf(std::chrono::nanoseconds span);

// A reading of CLOCK_MONOTONIC as a moment on the program's clock.
MonotonicTime MonotonicTimeOf(const timespec& reading);

// poll()'s time-out for a wait of `span`: a span below zero waits not at all, and none
// waits without a time-out (-1). Longer spans than poll() can take are cut to the
// longest it can.
int PollMilliseconds(std::optional<std::chrono::milliseconds> span);

}  // namespace klaviatura

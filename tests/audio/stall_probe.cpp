/*
 * Measures how late a periodically sleeping thread wakes, and keeps the late wakes as stalls that
 * can be searched by time. The thread starts in the constructor, runs Watch until the destructor
 * stops it, and shares the stall list with its readers under a mutex. Simple state such as the
 * last wake passes through atomics instead.
 */
#include "tests/audio/stall_probe.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cstdio>

#include "base/monotonic_time.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kStepNanoseconds = 1'000'000;

// The nanosecond field must stay below one second, so 1,500,000,000 becomes 1 s and 500,000,000
// ns.
timespec TimespecOf(std::int64_t nanoseconds) {
  return timespec{static_cast<time_t>(nanoseconds / 1'000'000'000),
                  static_cast<long>(nanoseconds % 1'000'000'000)};
}

}  // namespace

// The thread may run at once, which is why thread_ is declared last: all it uses is initialised
// before it.
StallProbe::StallProbe(std::int64_t thresholdNanoseconds)
    : threshold_(thresholdNanoseconds), thread_([this] { Watch(); }) {}

StallProbe::~StallProbe() {
  // The flag must be set before the join, or Watch would never leave its loop.
  stop_.store(true);
  thread_.join();
}

void StallProbe::Watch() {
  pthread_setname_np(pthread_self(), "stall probe");
  // The speaker's audio thread asks for the lowest round-robin priority; the probe is
  // held up by whatever holds that thread up, and by no more.
  sched_param parameters{};
  parameters.sched_priority = sched_get_priority_min(SCHED_RR);
  realTime_.store(pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0);
  std::int64_t due = MonotonicNanoseconds() + kStepNanoseconds;
  while (!stop_.load()) {
    const timespec wake = TimespecOf(due);
    // An interrupted sleep returns nonzero and is repeated; the deadline is absolute, so repeating
    // does not postpone it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
    }
    const std::int64_t now = MonotonicNanoseconds();
    watching_.store(true);
    if (now - due > threshold_) {
      std::lock_guard lock(mutex_);
      // Due at 5 ms and awake at 12 ms gives a stall starting at 5 ms, 7 ms long; the next wake is
      // due at 13 ms.
      stalls_.push_back({due, now - due});
    }
    // Stored after the stall is listed, so whoever sees this wake also finds its stall.
    lastWake_.store(now);
    // From the wake on, not from the missed marks: one stall is one entry.
    due = now + kStepNanoseconds;
  }
}

std::int64_t StallProbe::LongestStallBetween(std::int64_t from, std::int64_t to) const {
  std::lock_guard lock(mutex_);
  std::int64_t longest = 0;
  for (const Stall& stall : stalls_) {
    // A stall partly inside the window counts with its whole length: from 90 to 110 ms it touches
    // a window starting at 100 ms and counts as 20 ms.
    const bool overlaps =
        stall.startNanoseconds <= to && stall.startNanoseconds + stall.lengthNanoseconds >= from;
    if (overlaps && stall.lengthNanoseconds > longest) longest = stall.lengthNanoseconds;
  }
  return longest;
}

std::vector<Stall> StallProbe::StallsLongerThan(std::int64_t nanoseconds) const {
  std::lock_guard lock(mutex_);
  std::vector<Stall> longer;
  for (const Stall& stall : stalls_) {
    if (stall.lengthNanoseconds > nanoseconds) longer.push_back(stall);
  }
  return longer;
}

std::string DescribeStalls(const StallProbe& probe, std::int64_t nanoseconds, std::int64_t origin,
                           std::int64_t from, std::int64_t to) {
  std::string text;
  for (const Stall& stall : probe.StallsLongerThan(nanoseconds)) {
    if (stall.startNanoseconds > to || stall.startNanoseconds + stall.lengthNanoseconds < from) {
      continue;
    }
    char line[96];
    // At 48,000 samples a second, 10 ms after the origin is sample 480; a stall that began before
    // the origin shows negative values.
    std::snprintf(line, sizeof line, "  stall of %.1f ms at %.1f ms (sample %.0f)\n",
                  static_cast<double>(stall.lengthNanoseconds) / 1e6,
                  static_cast<double>(stall.startNanoseconds - origin) / 1e6,
                  static_cast<double>(stall.startNanoseconds - origin) * 48e-6);
    text += line;
  }
  return text;
}

}  // namespace klaviatura

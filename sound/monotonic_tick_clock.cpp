#include "sound/monotonic_tick_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

#include "sound/tick_time.h"

namespace klaviatura {

MonotonicTickClock::MonotonicTickClock() {
  // The kernel may let a sleep run on by the thread's timer slack (50 us by default),
  // which would land on every tick the player waits for; ask for wake-ups on time.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  StoreAnchor({MonotonicNanoseconds(), 0});
}

std::int64_t MonotonicTickClock::MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
}

Tick MonotonicTickClock::TickAt(const Anchor& anchor, std::int64_t nanoseconds) {
  if (nanoseconds <= anchor.nanoseconds) return anchor.tick;
  return anchor.tick + TicksOfNanoseconds(nanoseconds - anchor.nanoseconds);
}

std::int64_t MonotonicTickClock::InstantOf(const Anchor& anchor, Tick tick) {
  if (tick <= anchor.tick) return anchor.nanoseconds;
  return anchor.nanoseconds + NanosecondsOfTicksCeiling(tick - anchor.tick);
}

Tick MonotonicTickClock::Now() {
  latest_ = std::max(latest_, TickAt(LoadAnchor(), MonotonicNanoseconds()));
  return latest_;
}

void MonotonicTickClock::WaitUntil(Tick tick) {
  const Anchor anchor = LoadAnchor();
  const std::int64_t instant = InstantOf(anchor, tick);
  const timespec until{static_cast<std::time_t>(instant / kNanosecondsPerSecond),
                       static_cast<long>(instant % kNanosecondsPerSecond)};
  // One absolute deadline for the whole wait: an interruption resumes towards the
  // same instant instead of adding a fresh sleep on top of what has passed.
  while (Now() < tick) {
    const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    if (result == EINTR && interruptedHook_) interruptedHook_();
  }
}

void MonotonicTickClock::StartRun() {
  // The present tick keeps its number, so Now() does not go back.
  const Tick present = Now();
  StoreAnchor({MonotonicNanoseconds(), present});
}

std::int64_t MonotonicTickClock::NanosecondsOf(Tick tick) const {
  const Anchor anchor = LoadAnchor();
  if (tick >= anchor.tick) return anchor.nanoseconds + NanosecondsOfTicksRounded(tick - anchor.tick);
  return anchor.nanoseconds - NanosecondsOfTicksRounded(anchor.tick - tick);
}

// A sequence lock made of acquire loads and release stores alone (no fences, which the
// thread sanitizer cannot follow): the halves are stored after the odd count and loaded
// before the count is read again, so a read that overlaps a write sees a changed count.
MonotonicTickClock::Anchor MonotonicTickClock::LoadAnchor() const {
  for (;;) {
    const std::uint32_t before = anchorSequence_.load(std::memory_order_acquire);
    const Anchor anchor{anchorNanoseconds_.load(std::memory_order_acquire),
                        anchorTick_.load(std::memory_order_acquire)};
    if ((before & 1U) == 0 && anchorSequence_.load(std::memory_order_relaxed) == before) return anchor;
  }
}

void MonotonicTickClock::StoreAnchor(Anchor anchor) {
  const std::uint32_t sequence = anchorSequence_.load(std::memory_order_relaxed);
  anchorSequence_.store(sequence + 1, std::memory_order_relaxed);
  anchorNanoseconds_.store(anchor.nanoseconds, std::memory_order_release);
  anchorTick_.store(anchor.tick, std::memory_order_release);
  anchorSequence_.store(sequence + 2, std::memory_order_release);
}

}  // namespace klaviatura

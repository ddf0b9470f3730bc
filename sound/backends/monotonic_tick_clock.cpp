#include "sound/backends/monotonic_tick_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

#include "base/monotonic_time.h"
#include "base/system_time.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

MonotonicTickClock::MonotonicTickClock() : anchor_{MonotonicClock::now(), 0} {
  // The kernel may let a sleep run on by the thread's timer slack (50 us by default),
  // which would land on every tick the player waits for; ask for wake-ups on time.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

Tick MonotonicTickClock::TickAt(const Anchor& anchor, MonotonicTime time) {
  if (time <= anchor.time) return anchor.tick;
  return anchor.tick + TicksIn(time - anchor.time);
}

MonotonicTime MonotonicTickClock::InstantOf(const Anchor& anchor, Tick tick) {
  if (tick <= anchor.tick) return anchor.time;
  return anchor.time + DurationOfTicksRoundedUp(tick - anchor.tick);
}

Tick MonotonicTickClock::Now() {
  latest_ = std::max(latest_, TickAt(anchor_, MonotonicClock::now()));
  return latest_;
}

void MonotonicTickClock::WaitUntil(Tick tick) {
  const timespec until = TimespecOf(InstantOf(anchor_, tick).time_since_epoch());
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
  anchor_ = {MonotonicClock::now(), present};
}

MonotonicTime MonotonicTickClock::TimeOf(Tick tick) const {
  if (tick >= anchor_.tick) return anchor_.time + DurationOfTicks(tick - anchor_.tick);
  return anchor_.time - DurationOfTicks(anchor_.tick - tick);
}

}  // namespace klaviatura

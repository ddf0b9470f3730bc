// The program's player clock on CLOCK_MONOTONIC. Ticks are counted from an anchor, an
// instant at which a known tick occurred; StartRun moves the anchor to the present
// (keeping the tick number), so a run's ticks fall exactly one tick apart from its
// start, the way the PC's timer restarts its count when it is reprogrammed. Tick k is
// at anchor + (k - anchorTick) * 2048 s / 1193182, in exact integer arithmetic, so
// nothing drifts however long the program runs.
//
// WaitUntil sleeps to the absolute instant of the tick. A signal that interrupts the
// sleep calls the interrupted hook (the terminal handles a resize or a stop signal
// there) and the sleep goes on to the same instant.
//
// Threads: everything belongs to the player's thread, which is the thread that
// constructs the clock: construction sets that thread's timer slack to 1 ns so its
// sleeps end on time. (The speaker asks TimeOf from inside the player's calls,
// on that thread too.)
#pragma once

#include <functional>
#include <utility>

#include "sound/core/tick_clock.h"

namespace klaviatura {

class MonotonicTickClock final : public TickClock {
 public:
  MonotonicTickClock();

  Tick Now() override;
  void WaitUntil(Tick tick) override;
  void StartRun() override;
  MonotonicTime TimeOf(Tick tick) const override;

  void SetInterruptedHook(std::function<void()> hook) { interruptedHook_ = std::move(hook); }

 private:
  struct Anchor {
    MonotonicTime time;
    Tick tick;
  };
  // The tick that has occurred at `time`, by the anchor; never before it.
  static Tick TickAt(const Anchor& anchor, MonotonicTime time);
  // The first nanosecond at which `tick` has occurred.
  static MonotonicTime InstantOf(const Anchor& anchor, Tick tick);

  Anchor anchor_;
  Tick latest_ = 0;
  std::function<void()> interruptedHook_;
};

}  // namespace klaviatura

// The tune player's time: whole player ticks of 2048 periods of the PC timer clock
// (1.193182 MHz), 1.7164 ms each (sound/core/stream_time.h). The player never reads a
// clock of its own; it asks this interface, so that tests run it on a virtual clock,
// instantly and to the tick, and the program on the monotonic clock.
#pragma once

#include "base/monotonic_time.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

class TickClock {
 public:
  virtual ~TickClock() = default;

  // The number of the latest tick that has occurred. Never goes back.
  virtual Tick Now() = 0;

  // Returns once tick `tick` has occurred (at once if it already has).
  virtual void WaitUntil(Tick tick) = 0;

  // The player starts from idle: tick Now() + 1 falls exactly one tick from this
  // instant, the way the PC's timer restarts its count when it is reprogrammed.
  virtual void StartRun() = 0;

  // The monotonic time of tick `tick` of the current run; what an audio device needs
  // to place the tick's sound.
  virtual MonotonicTime TimeOf(Tick tick) const = 0;
};

}  // namespace klaviatura

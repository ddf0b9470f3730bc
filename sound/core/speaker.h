// Where the player's sound goes. The player tells the speaker about every entry as
// soon as its first tick is known, ahead of time, so a device can place each tone
// change on its exact sample; a speaker never feeds anything back into the player's
// timing. The program's speaker is an audio device; tests use one that records.
#pragma once

#include <cstdint>

#include "sound/core/tick_clock.h"

namespace klaviatura {

class Speaker {
 public:
  virtual ~Speaker() = default;

  // A run of play begins: the clock started from idle; `firstTick` is the tick on
  // which the run's first entry begins.
  virtual void BeginRun(Tick firstTick) = 0;

  // From tick `startTick` on, for `durationTicks` ticks, sound `hz` (0 is silence).
  // Entries arrive in order and each starts where the one before it ended; where a run
  // has no entry, the speaker is silent.
  virtual void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) = 0;

  // StopTunes: silence from tick `tick` on; everything scheduled from there is dropped.
  virtual void Cut(Tick tick) = 0;
};

// The speaker of a program without sound.
class SilentSpeaker final : public Speaker {
 public:
  void BeginRun(Tick) override {}
  void Sound(Tick, Tick, std::uint16_t) override {}
  void Cut(Tick) override {}
};

}  // namespace klaviatura

// The tune player: plays music strings (tempo, lengths, octaves, notes, rests,
// articulation, foreground and background mode) on a speaker, timed in whole player
// ticks by a TickClock.
//
// PlayTune queues the whole tune and, in foreground mode, returns just before the
// tune's last note begins: when at most one note entry is still waiting and the entry
// now playing has at most one tick left. That last note then sounds on while the
// program goes on, and a tune played next joins behind it without a pause.
// A malformed string raises "Illegal function call" (FatalError) at the faulty
// command; what the commands before it did stays done: settings stay changed and
// queued entries stay queued. The clock is started only when the queue filled up
// before the fault; otherwise those entries play at the next PlayTune, before its own.
//
// The queue holds at most 38 entries in storage of its own: playing allocates nothing.
// When it is full, PlayTune waits for the clock to take an entry, in either mode.
//
// The player is used from the program's one thread. Its clock is a timeline worked out
// from the tick numbers: the queue, the entry now playing and the counters are brought
// up to the clock's present whenever the player looks at them.
#pragma once

#include <string_view>

#include "sound/core/speaker.h"
#include "sound/core/tick_clock.h"
#include "sound/core/tune_queue.h"
#include "sound/core/tune_state.h"

namespace klaviatura {

class TunePlayer {
 public:
  TunePlayer(TickClock& clock, Speaker& speaker);
  TunePlayer(const TunePlayer&) = delete;
  TunePlayer& operator=(const TunePlayer&) = delete;

  void PlayTune(std::string_view tune);
  // Returns when the queue has run dry and its last entry has finished.
  void WaitTuneIdle();
  // Silences the speaker at once and discards every queued entry; settings stay.
  void StopTunes();

  const TuneState& State() const;
  int PendingNotes();
  Tick RemainingTicks();
  bool Playing();

 private:
  class QueueingSink;

  // Waits for room when the queue is full; starts the clock when the queue fills up.
  void Enqueue(const TuneEntry& entry);
  // Starts the clock from idle: the first queued entry begins on the next tick.
  void Start();
  // Brings the queue, the entry now playing and the counters to the clock's present:
  // takes every entry whose turn has come, and falls idle when the queue has run dry
  // at the end of the last one. Costs one step per entry taken, however long ago.
  void CatchUp();
  // The tick on which the return rule holds (pending notes and remaining ticks both at
  // most 1), as worked out from the present state; now when it already holds.
  Tick ReturnTick() const;
  Tick Remaining() const;

  TickClock& clock_;
  Speaker& speaker_;
  TuneState state_;
  TuneQueue queue_;
  int pendingNotes_ = 0;
  bool playing_ = false;
  // Whether an entry is playing; false between the clock's start and its first tick.
  bool playingEntry_ = false;
  // The tick on which the clock takes the next entry: the end of the entry playing, or
  // the run's first tick before it has taken any.
  Tick nextTake_ = 0;
  // Where the last queued entry ends, and so where the next one queued will begin.
  Tick scheduledEnd_ = 0;
  // The clock's present as of the latest catch-up.
  Tick now_ = 0;
};

}  // namespace klaviatura

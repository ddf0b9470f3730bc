// The tune player: plays music strings (tempo, lengths, octaves, notes, rests,
// articulation, foreground and background mode) on a speaker, timed in whole player
// ticks by a TickClock.
//
// PlayTune queues the whole tune and, in foreground mode, returns just before the
// tune's last note begins: when at most one note entry is still waiting and the entry
// now playing has at most one tick left. That last note then sounds on while the
// program goes on, and a tune played next joins behind it without a pause.
// A malformed string raises "Illegal function call" at the faulty command; what the
// commands before it did stays done.
//
// The player is used from the program's one thread. Its clock is a timeline worked out
// from the tick numbers: the queue, the entry now playing and the counters are brought
// up to the clock's present whenever the player looks at them.
#pragma once

#include <string_view>

#include "sound/speaker.h"
#include "sound/tick_clock.h"

namespace klaviatura {

enum class Articulation { Normal, Legato, Staccato };
enum class PlayMode { Foreground, Background };

// The settings that tune strings change; they carry over from one call to the next.
struct TuneState {
  int tempo = 120;
  int defaultLength = 4;
  int octave = 4;
  Articulation articulation = Articulation::Normal;
  PlayMode mode = PlayMode::Foreground;
  friend bool operator==(const TuneState&, const TuneState&) = default;
};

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

  // (the sound subsystem completes the private part)
};

}  // namespace klaviatura

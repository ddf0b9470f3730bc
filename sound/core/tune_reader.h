// The music-string reader: walks a tune from left to right and carries out each
// command as soon as it has read it. Settings commands change the TuneState at once;
// every note and rest goes to a TuneSink the moment it is complete, so that when a
// later command turns out to be faulty, what came before it has already happened.
//
// A string that breaks the rules raises "Illegal function call" (SOUND module) at the
// faulty command: a character that is no command, a missing or out-of-range number,
// "M" not followed by N, L, S, F or B, C flat, B sharp, E sharp or F flat, a sign at
// the end of the string, a sixth digit. Bytes above 127 are never commands.
//
// The reader does no timing, queueing or output of its own, which keeps it fuzzable.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/core/tune_state.h"

namespace klaviatura {

class TuneSink {
 public:
  virtual ~TuneSink() = default;
  // A note of `hz`, `units` long in all, played in `articulation`.
  virtual void Note(std::uint16_t hz, int units, Articulation articulation) = 0;
  // A rest of `units`: silent throughout, and counted as a note by the player.
  virtual void Rest(int units) = 0;
};

void ReadTune(std::string_view tune, TuneState& state, TuneSink& sink);

}  // namespace klaviatura

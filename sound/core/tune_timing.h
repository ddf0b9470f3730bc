// The arithmetic of pitch and duration for music strings, in the player's own integer
// steps. Every figure a tune produces (hertz, units, ticks) comes out of these
// functions, so the reader and the player cannot disagree about it.
//
// Contract: arguments are taken as already checked by the reader (octave 0..6,
// semitone 0..11, tempo 32..255, length 1..64); nothing here raises.
#pragma once

#include <cstdint>

#include "sound/core/tick_clock.h"
#include "sound/core/tune_state.h"

namespace klaviatura {

inline constexpr int kHighestOctave = 6;
inline constexpr int kSemitonesPerOctave = 12;

// The sounding and the silent part of one note, in units (1.5 ticks each).
struct NoteParts {
  int soundingUnits;
  int silentUnits;
};

// Hertz of `semitone` (0 is C) in `octave`: the top octave's table value halved once
// per octave below it, rounded to the nearest hertz with halves upward. Derived from
// the table value, not from the exact pitch, so F of octave 3 is 699 Hz.
std::uint16_t ToneOf(int octave, int semitone);

// Units of a note or rest of `length` (1 is a whole note) at `tempo`, with `dots`
// dots: each dot adds half of what the previous one added, rounded down.
int UnitsOf(int tempo, int length, int dots);

// How a note of `units` splits into sounding and silent parts in `articulation`.
NoteParts PartsOf(int units, Articulation articulation);

// A part of k units lasts k + k div 2 ticks; each part is converted on its own.
Tick TicksOf(int units);

}  // namespace klaviatura

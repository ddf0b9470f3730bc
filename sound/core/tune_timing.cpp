#include "sound/core/tune_timing.h"

#include <algorithm>
#include <array>

namespace klaviatura {
namespace {

// The top octave, equal-tempered with A = 7040 Hz, each to the nearest hertz.
constexpr std::array<int, kSemitonesPerOctave> kTopOctaveHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                                               5920, 6272, 6645, 7040, 7459, 7902};

// One minute of quarter notes at tempo 1, in units: u = this div (tempo * length).
constexpr int kUnitsPerWholeAtTempoOne = 96000;

}  // namespace

std::uint16_t ToneOf(int octave, int semitone) {
  const int top = kTopOctaveHz[static_cast<std::size_t>(semitone)];
  const int shift = kHighestOctave - octave;
  if (shift == 0) return static_cast<std::uint16_t>(top);
  return static_cast<std::uint16_t>((top + (1 << (shift - 1))) >> shift);
}

int UnitsOf(int tempo, int length, int dots) {
  int units = kUnitsPerWholeAtTempoOne / (tempo * length);
  int added = units;
  for (int dot = 0; dot < dots && added > 0; ++dot) {
    added /= 2;
    units += added;
  }
  return units;
}

NoteParts PartsOf(int units, Articulation articulation) {
  switch (articulation) {
    case Articulation::Normal:
      return {std::max(1, 7 * units / 8), units / 8};
    case Articulation::Staccato:
      return {std::max(1, 3 * units / 4), units / 4};
    case Articulation::Legato:
      break;
  }
  return {units, 0};
}

Tick TicksOf(int units) { return Tick{units} + Tick{units / 2}; }

}  // namespace klaviatura

// Measurements on rendered or recorded sound, for the tests and the benchmark: where
// the tones are, how long they last, their frequency, and how much of the sound lies
// outside a tone's harmonics.
//
// Positions are in samples from the start of the given span, interpolated between
// samples. A tone is a stretch whose level reaches half of `amplitude`; its onset and
// end are where the level crosses that half, which for a band-limited step is the
// edge's own instant.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/core/stream_time.h"

namespace klaviatura {

struct FoundTone {
  double onset = 0.0;
  double end = 0.0;
  double hz = 0.0;
};

// Rising zero crossings, linearly interpolated; a crossing counts only after the
// level has fallen to -threshold since the one before, so that the small ringing of a
// band-limited edge in silence is not taken for a wave.
std::vector<double> RisingZeroCrossings(std::span<const std::int16_t> samples, double threshold);

// Frequency, in cycles per sample, from the rising zero crossings between `begin` and
// `end`.
double FrequencyBetween(std::span<const std::int16_t> samples, double begin, double end,
                        double threshold);

// Tones separated by silences longer than `shortestSilence`.
std::vector<FoundTone> FindTones(std::span<const std::int16_t> samples, double amplitude,
                                 Frames shortestSilence);

// Power outside the harmonics of `hz` relative to the power of the fundamental, in
// dB, over a Blackman-Harris-windowed stretch of `length` samples (a power of two)
// from `begin`.
double NonHarmonicLevel(std::span<const std::int16_t> samples, std::size_t begin,
                        std::size_t length, double hz, double sampleRate);

}  // namespace klaviatura

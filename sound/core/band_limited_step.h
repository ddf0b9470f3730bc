// The shape of one edge of the speaker's square wave, band-limited so that a square
// wave built from such edges has (almost) nothing above half the sample rate to fold
// back as aliases.
//
// BandLimitedStep(t) rises from 0 to 1 around t = 0: it is the running integral of a
// Kaiser-windowed sinc of 32 taps, so it is exactly 0 for t <= -16 samples, exactly 1
// for t >= +16, and 1/2 at t = 0 (the edge's own instant). An edge at fractional
// position p adds height * BandLimitedStep(n - p) to sample n.
#pragma once

namespace klaviatura {

inline constexpr int kStepHalfWidth = 16;

double BandLimitedStep(double t);

}  // namespace klaviatura

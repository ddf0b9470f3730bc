#include "sound/core/band_limited_step.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

// Table points per sample; between them the step is interpolated linearly, which is
// far below the alias floor at this density.
constexpr int kPhases = 512;
constexpr int kPoints = 2 * kStepHalfWidth * kPhases + 1;

// The sinc's cut-off as a fraction of the sample rate, and the window's shape: the
// transition band then lies between about 16 and 24 kHz, so what lies beyond 24 kHz
// (and would fold back) is at least 80 dB down.
constexpr double kCutoff = 20000.0 / static_cast<double>(kSampleRate);
constexpr double kKaiserBeta = 8.6;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

std::array<double, kPoints> MakeTable() {
  std::array<double, kPoints> impulse{};
  const double windowNorm = BesselI0(kKaiserBeta);
  for (int i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i - kStepHalfWidth * kPhases) / kPhases;
    const double x = 2.0 * kCutoff * t;
    const double sinc = (t == 0.0) ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double ratio = t / kStepHalfWidth;
    const double window =
        BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - ratio * ratio))) / windowNorm;
    impulse[static_cast<std::size_t>(i)] = sinc * window;
  }
  // Trapezoidal running integral, scaled so the step ends exactly at 1; the impulse
  // is symmetric, so the middle point is then exactly 1/2.
  std::array<double, kPoints> step{};
  double sum = 0.0;
  for (std::size_t i = 1; i < kPoints; ++i) {
    sum += 0.5 * (impulse[i - 1] + impulse[i]);
    step[i] = sum;
  }
  for (double& value : step) value /= sum;
  return step;
}

// The same points laid out phase by phase: row p holds the points p, p + kPhases,
// p + 2 kPhases, ... An edge keeps its phase for all 32 samples it reaches, so its
// look-ups fall in two neighbouring rows (half a kilobyte) instead of 32 points a
// page apart in the 128 kB table; the audio thread sleeps between periods, and
// cold lines and pages then cost more than the arithmetic. Floats halve the table
// again; their rounding (about -140 dB) is far below the alias floor.
constexpr int kTaps = 2 * kStepHalfWidth + 1;
using PhaseTable = std::array<std::array<float, kTaps>, kPhases + 1>;

PhaseTable MakePhaseTable() {
  const std::array<double, kPoints> step = MakeTable();
  PhaseTable table{};
  for (int point = 0; point < kPoints; ++point) {
    const auto value = static_cast<float>(step[static_cast<std::size_t>(point)]);
    table[static_cast<std::size_t>(point % kPhases)][static_cast<std::size_t>(point / kPhases)] =
        value;
    // Row kPhases repeats row 0 one tap on, so that a point's right neighbour is
    // always in the next row.
    if (point % kPhases == 0 && point > 0) {
      table[kPhases][static_cast<std::size_t>(point / kPhases - 1)] = value;
    }
  }
  return table;
}

}  // namespace

double BandLimitedStep(double t) {
  static const PhaseTable table = MakePhaseTable();
  if (t <= -kStepHalfWidth) return 0.0;
  if (t >= kStepHalfWidth) return 1.0;
  const double index = (t + kStepHalfWidth) * kPhases;
  const auto lower = static_cast<std::size_t>(index);
  const double weight = index - static_cast<double>(lower);
  if (lower + 1 >= kPoints) return 1.0;
  const std::size_t phase = lower % kPhases;
  const std::size_t tap = lower / kPhases;
  const double here = static_cast<double>(table[phase][tap]);
  return here + weight * (static_cast<double>(table[phase + 1][tap]) - here);
}

}  // namespace klaviatura

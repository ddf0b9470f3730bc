/*
 * Measures 16-bit sound in two ways. In time, FindTones cuts the samples into loud stretches, then
 * has FrequencyBetween count the crossings RisingZeroCrossings finds in each. In frequency,
 * NonHarmonicLevel windows a stretch, transforms it with Fft and compares bin powers. Frequencies
 * found in time are in cycles per sample, whereas NonHarmonicLevel takes hertz and a sample rate.
 */
#include "sound/testing/signal_analysis.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>

namespace klaviatura {
namespace {

// Works in place and unscaled, which is enough where just a ratio of powers is used. The halving
// below needs a size that is a power of two.
void Fft(std::vector<std::complex<double>>& values) {
  const std::size_t n = values.size();
  // Bit-reversed order lets the butterflies work in place: j counts up with its carry running down
  // from the top bit, 4, 2, 6, 1 for a size of 8. Testing i < j swaps each pair once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = values[start + k];
        const std::complex<double> odd = values[start + k + length / 2] * w;
        values[start + k] = even + odd;
        values[start + k + length / 2] = even - odd;
        w *= unit;
      }
    }
  }
}

double At(std::span<const std::int16_t> samples, std::size_t index) {
  return static_cast<double>(samples[index]);
}

}  // namespace

std::vector<double> RisingZeroCrossings(std::span<const std::int16_t> samples, double threshold) {
  std::vector<double> crossings;
  bool armed = false;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double before = At(samples, i - 1);
    const double after = At(samples, i);
    if (before <= -threshold) armed = true;
    if (armed && before < 0.0 && after >= 0.0) {
      // The level before is negative and the one after is not, so the divisor can't be zero: from
      // -100 to 300 the crossing lies a quarter sample past i - 1.
      crossings.push_back(static_cast<double>(i - 1) + before / (before - after));
      armed = false;
    }
  }
  return crossings;
}

double FrequencyBetween(std::span<const std::int16_t> samples, double begin, double end,
                        double threshold) {
  double first = -1.0;
  double last = -1.0;
  int count = 0;
  for (const double crossing : RisingZeroCrossings(samples, threshold)) {
    if (crossing < begin || crossing > end) continue;
    if (count == 0) first = crossing;
    last = crossing;
    ++count;
  }
  if (count < 2) return 0.0;
  // n crossings span n - 1 periods: 10, 110 and 210 give 2 / 200, or 0.01 cycles per sample.
  return static_cast<double>(count - 1) / (last - first);
}

std::vector<FoundTone> FindTones(std::span<const std::int16_t> samples, double amplitude,
                                 Frames shortestSilence) {
  const double half = amplitude / 2.0;
  std::vector<FoundTone> tones;
  std::int64_t lastLoud = -1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double level = std::fabs(At(samples, i));
    if (level < half) continue;
    const auto index = static_cast<std::int64_t>(i);
    // A wave dips under half around its zero crossings, so shortestSilence must outlast those dips
    // or one tone splits into many. It must be at least 1, which also makes the sample after
    // lastLoud a quiet one.
    if (lastLoud < 0 || index - lastLoud > shortestSilence.Count()) {
      if (!tones.empty()) {
        // The end: the last loud sample and the quiet one after it.
        const auto loud = static_cast<std::size_t>(lastLoud);
        const double a = std::fabs(At(samples, loud));
        const double b = std::fabs(At(samples, loud + 1));
        tones.back().end = static_cast<double>(loud) + (a - half) / (a - b);
      }
      const double before = i == 0 ? 0.0 : std::fabs(At(samples, i - 1));
      const double onset =
          i == 0 ? 0.0 : static_cast<double>(i - 1) + (half - before) / (level - before);
      tones.push_back({onset, 0.0, 0.0});
    }
    lastLoud = index;
  }
  if (!tones.empty()) {
    const auto loud = static_cast<std::size_t>(lastLoud);
    // A tone still loud at the last sample has no quiet neighbour to interpolate with.
    if (loud + 1 < samples.size()) {
      const double a = std::fabs(At(samples, loud));
      const double b = std::fabs(At(samples, loud + 1));
      tones.back().end = static_cast<double>(loud) + (a - half) / (a - b);
    } else {
      tones.back().end = static_cast<double>(loud);
    }
  }
  for (FoundTone& tone : tones) tone.hz = FrequencyBetween(samples, tone.onset, tone.end, half);
  return tones;
}

double NonHarmonicLevel(std::span<const std::int16_t> samples, std::size_t begin,
                        std::size_t length, double hz, double sampleRate) {
  std::vector<std::complex<double>> values(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double x =
        2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1);
    const double window =
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
    values[i] = At(samples, begin + i) * window;
  }
  Fft(values);
  const double binHz = sampleRate / static_cast<double>(length);
  // The window's main lobe is 4 bins wide on each side; a little more covers leakage
  // of its first side lobes.
  constexpr double kLobeBins = 6.0;
  double fundamental = 0.0;
  double outside = 0.0;
  for (std::size_t bin = 1; bin < length / 2; ++bin) {
    const double power = std::norm(values[bin]);
    const double frequency = static_cast<double>(bin) * binHz;
    const double harmonic = std::round(frequency / hz);
    const double distance = std::fabs(frequency - harmonic * hz) / binHz;
    // With 4096 samples at 48000 Hz and a tone of 440, bin 38 is half a bin from the fundamental
    // and counts for it, while bin 56 is 18 bins off and counts as outside. Bins near higher
    // harmonics count for neither, nor do the lowest ones, where a constant offset leaks.
    if (harmonic >= 1.0 && distance <= kLobeBins) {
      if (harmonic == 1.0) fundamental += power;
    } else if (static_cast<double>(bin) > kLobeBins) {
      outside += power;
    }
  }
  return 10.0 * std::log10(outside / fundamental);
}

}  // namespace klaviatura

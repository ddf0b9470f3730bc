#include "sound/core/device_clock_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

// A second in nanoseconds, for the fit's arithmetic in doubles.
constexpr auto kSecond = static_cast<double>(kNanosecondsPerSecond);

}  // namespace

void DeviceClockModel::Reset() {
  points_.Clear();
  moving_ = false;
  partsPerMillion_ = 0.0;
}

bool DeviceClockModel::Observe(MonotonicTime time, Frames written, Frames delay) {
  if (delay <= Frames(0) || delay > written) return false;
  const Frames heard = written - delay;
  if (!points_.Empty()) {
    const Point& last = points_.Back();
    if (time <= last.time) return false;
    if (heard > points_.Front().heard) moving_ = true;
  }
  if (points_.Full()) points_.Pop();
  points_.Push({time, heard, delay});
  while (points_.Size() > 2 && time - points_.Front().time > kLongestFit) points_.Pop();
  Fit();
  return true;
}

void DeviceClockModel::Fit() {
  const std::int64_t span = (points_.Back().time - points_.Front().time).count();
  if (span < kShortestFit.count()) {
    partsPerMillion_ = 0.0;
    return;
  }
  // Least squares of heard samples on time, both taken from the first point.
  // The delay is fitted the same way, to see whether it stayed put.
  const Point origin = points_.Front();
  double sumT = 0.0, sumH = 0.0, sumD = 0.0, sumTT = 0.0, sumTH = 0.0, sumTD = 0.0;
  const double count = static_cast<double>(points_.Size());
  for (std::size_t i = 0; i < points_.Size(); ++i) {
    const double t = static_cast<double>((points_.At(i).time - origin.time).count()) / kSecond;
    const double h = static_cast<double>((points_.At(i).heard - origin.heard).Count());
    const double d = static_cast<double>((points_.At(i).delay - origin.delay).Count());
    sumT += t;
    sumH += h;
    sumD += d;
    sumTT += t * t;
    sumTH += t * h;
    sumTD += t * d;
  }
  const double denominator = count * sumTT - sumT * sumT;
  if (denominator <= 0.0) return;
  // A stream kept full has the same delay whatever its clock does, so a delay that
  // moves is a server changing its own account of the stream (PulseAudio's settles
  // by a few hundred frames over the first seconds after a fresh sink lets a new
  // stream go); the heard sample moves with it, and its slope is no clock rate.
  const double delayChange =
      (count * sumTD - sumT * sumD) / denominator * static_cast<double>(span) / kSecond;
  if (std::fabs(delayChange) > static_cast<double>(kSteadyDelay.Count())) {
    partsPerMillion_ = 0.0;
    return;
  }
  const double framesPerSecond = (count * sumTH - sumT * sumH) / denominator;
  const double partsPerMillion = (framesPerSecond / static_cast<double>(kSampleRate) - 1.0) * 1e6;
  partsPerMillion_ = std::fabs(partsPerMillion) <= kMostPartsPerMillion ? partsPerMillion : 0.0;
}

Frames DeviceClockModel::HeardAt(MonotonicTime time) const {
  const double framesPerNanosecond =
      static_cast<double>(kSampleRate) * (1.0 + partsPerMillion_ * 1e-6) / kSecond;
  // Each of the latest points says where the stream is at `time`; the median
  // of what they say.
  std::array<double, kMedianPoints> said{};
  const std::size_t count = std::min(kMedianPoints, points_.Size());
  for (std::size_t i = 0; i < count; ++i) {
    const Point& point = points_.At(points_.Size() - count + i);
    said[i] = static_cast<double>(point.heard.Count()) +
              static_cast<double>((time - point.time).count()) * framesPerNanosecond;
  }
  std::nth_element(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(count / 2),
                   said.begin() + static_cast<std::ptrdiff_t>(count));
  return Frames(static_cast<std::int64_t>(std::llround(said[count / 2])));
}

}  // namespace klaviatura

namespace klaviatura {

Frames DeviceClockModel::TypicalDelay() const {
  std::array<Frames, kMedianPoints> delays{};
  const std::size_t count = std::min(kMedianPoints, points_.Size());
  if (count == 0) return Frames(0);
  for (std::size_t i = 0; i < count; ++i) delays[i] = points_.At(points_.Size() - count + i).delay;
  std::nth_element(delays.begin(), delays.begin() + static_cast<std::ptrdiff_t>(count / 2),
                   delays.begin() + static_cast<std::ptrdiff_t>(count));
  return delays[count / 2];
}

}  // namespace klaviatura

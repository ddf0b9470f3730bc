// Time and samples as the audio code counts them: instants of the monotonic clock and
// durations as std::chrono types, counts and positions of the stream's frames as
// Frames, and the one place where one is turned into the other, at the stream's
// 48 kHz. An instant and a frame count never mix by accident: a frame count is not a
// number of nanoseconds, and neither is a bare integer.
//
// The conversions are exact in 128-bit integers; each says how it rounds.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

#include "base/monotonic_time.h"
#include "sound/core/sample_position.h"

namespace klaviatura {

using Nanoseconds = std::chrono::nanoseconds;
// Instants are the program's MonotonicTime (base/monotonic_time.h), the clock of the
// player's ticks and of the device's timestamps; the tests' virtual time counts from
// its epoch.

inline constexpr MonotonicTime kNeverTime = MonotonicTime::max();

constexpr MonotonicTime MonotonicTimeOf(std::int64_t nanoseconds) {
  return MonotonicTime(Nanoseconds(nanoseconds));
}
constexpr std::int64_t NanosecondsOf(MonotonicTime time) { return time.time_since_epoch().count(); }

// A number of the stream's frames (one sample each: the stream is mono), or a frame's
// place on the stream's timeline, counted from its first.
class Frames {
 public:
  constexpr Frames() = default;
  constexpr explicit Frames(std::int64_t count) : count_(count) {}

  constexpr std::int64_t Count() const { return count_; }

  constexpr Frames& operator+=(Frames other) {
    count_ += other.count_;
    return *this;
  }
  constexpr Frames& operator-=(Frames other) {
    count_ -= other.count_;
    return *this;
  }
  friend constexpr Frames operator+(Frames left, Frames right) {
    return Frames(left.count_ + right.count_);
  }
  friend constexpr Frames operator-(Frames left, Frames right) {
    return Frames(left.count_ - right.count_);
  }
  friend constexpr Frames operator-(Frames frames) { return Frames(-frames.count_); }
  friend constexpr Frames operator*(Frames frames, std::int64_t times) {
    return Frames(frames.count_ * times);
  }
  friend constexpr Frames operator/(Frames frames, std::int64_t parts) {
    return Frames(frames.count_ / parts);
  }
  friend constexpr bool operator==(Frames, Frames) = default;
  friend constexpr std::strong_ordering operator<=>(Frames, Frames) = default;

 private:
  std::int64_t count_ = 0;
};

// The frames played in `duration`, rounded toward zero.
constexpr Frames FramesIn(Nanoseconds duration) {
  return Frames(static_cast<std::int64_t>(static_cast<Int128>(duration.count()) * kSampleRate /
                                          1'000'000'000));
}

// How long `frames` take to play, rounded toward zero.
constexpr Nanoseconds DurationOf(Frames frames) {
  return Nanoseconds(
      static_cast<std::int64_t>(static_cast<Int128>(frames.Count()) * 1'000'000'000 / kSampleRate));
}

// How long `frames` take to play, rounded up (for non-negative counts).
constexpr Nanoseconds DurationOfRoundedUp(Frames frames) {
  return Nanoseconds(static_cast<std::int64_t>(
      (static_cast<Int128>(frames.Count()) * 1'000'000'000 + kSampleRate - 1) / kSampleRate));
}

}  // namespace klaviatura

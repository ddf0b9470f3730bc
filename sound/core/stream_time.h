// Time and samples as the audio code counts them, and the one place where one is
// turned into the other.
//
// - Instants are the program's MonotonicTime (base/monotonic_time.h), the clock of the
//   player's ticks and of the device's timestamps; the tests' virtual time counts from
//   its epoch. Spans of time are std::chrono durations.
// - The stream runs at kSampleRate, 48 kHz, mono: a count of its frames, or a frame's
//   place on the stream's timeline, is Frames; a place between two frames is a
//   SamplePosition.
// - A player tick is kTimerPeriodsPerTick periods of the kTimerHz timer clock
//   (1716.4 us and a fraction); a tick's number is a Tick.
//
// An instant, a frame count and a tick never mix by accident: a frame count is not a
// number of nanoseconds, and neither is a bare integer. Every conversion among them is
// here, exact in integers (128-bit where a product may overflow), and each says how it
// rounds.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <ostream>

#include "base/monotonic_time.h"

namespace klaviatura {

// 128-bit integers for the exact arithmetic (__extension__ keeps -Wpedantic quiet).
__extension__ typedef __int128 Int128;

using Nanoseconds = std::chrono::nanoseconds;

inline constexpr std::int64_t kSampleRate = 48000;
inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

inline constexpr MonotonicTime kNeverTime = MonotonicTime::max();

// The instant `nanoseconds` after the clock's start, and back: for figures printed or
// stored, and for the virtual time of tests.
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
                                          kNanosecondsPerSecond));
}

// How long `frames` take to play, rounded toward zero.
constexpr Nanoseconds DurationOf(Frames frames) {
  return Nanoseconds(static_cast<std::int64_t>(static_cast<Int128>(frames.Count()) *
                                               kNanosecondsPerSecond / kSampleRate));
}

// How long `frames` take to play, rounded up (for non-negative counts).
constexpr Nanoseconds DurationOfRoundedUp(Frames frames) {
  return Nanoseconds(static_cast<std::int64_t>(
      (static_cast<Int128>(frames.Count()) * kNanosecondsPerSecond + kSampleRate - 1) /
      kSampleRate));
}

// The frames played in `count` periods of `numerator` / `denominator` seconds (a
// clock's own unit, as a sound server gives a delay), rounded toward zero.
constexpr Frames FramesInPeriods(std::int64_t count, std::int64_t numerator,
                                 std::int64_t denominator) {
  return Frames(static_cast<std::int64_t>(static_cast<Int128>(count) * kSampleRate * numerator /
                                          denominator));
}

// A player tick's number, counted from the clock's tick 0, or a number of ticks. It
// is made from a number where a tick's number is written (a tune's length, a test's
// tick), but never turns back into one by itself: a tick is not a count of frames or
// nanoseconds, and Count() says where it is taken as a number.
class Tick {
 public:
  constexpr Tick() = default;
  // Not explicit: a number is a tick where one is written.
  constexpr Tick(std::int64_t count) : count_(count) {}

  constexpr std::int64_t Count() const { return count_; }

  constexpr Tick& operator+=(Tick other) {
    count_ += other.count_;
    return *this;
  }
  constexpr Tick& operator-=(Tick other) {
    count_ -= other.count_;
    return *this;
  }
  constexpr Tick& operator++() {
    ++count_;
    return *this;
  }
  friend constexpr Tick operator+(Tick left, Tick right) {
    return Tick(left.count_ + right.count_);
  }
  friend constexpr Tick operator-(Tick left, Tick right) {
    return Tick(left.count_ - right.count_);
  }
  friend constexpr Tick operator-(Tick tick) { return Tick(-tick.count_); }
  friend constexpr Tick operator*(Tick tick, std::int64_t times) {
    return Tick(tick.count_ * times);
  }
  friend constexpr Tick operator*(std::int64_t times, Tick tick) {
    return Tick(times * tick.count_);
  }
  friend constexpr Tick operator/(Tick tick, std::int64_t parts) {
    return Tick(tick.count_ / parts);
  }
  friend constexpr Tick operator%(Tick tick, std::int64_t parts) {
    return Tick(tick.count_ % parts);
  }
  friend constexpr bool operator==(Tick, Tick) = default;
  friend constexpr std::strong_ordering operator<=>(Tick, Tick) = default;
  // For failure messages and figures.
  friend std::ostream& operator<<(std::ostream& out, Tick tick) { return out << tick.count_; }

 private:
  std::int64_t count_ = 0;
};

inline constexpr std::int64_t kTimerHz = 1193182;
inline constexpr std::int64_t kTimerPeriodsPerTick = 2048;
// kTimerHz ticks last exactly this long: 2048 s.
inline constexpr std::int64_t kNanosecondsPerTimerHzTicks =
    kTimerPeriodsPerTick * kNanosecondsPerSecond;

// The straight product of ticks and nanoseconds overflows 64 bits after about two
// hours of ticks; splitting off whole multiples of kTimerHz ticks (exactly 2048 s)
// first keeps every intermediate below 2.5e18 for centuries of ticks. These take
// counts >= 0.
namespace stream_time_detail {
// ticks * 2048e9 / 1193182, with `bias` added to the remainder's numerator before the
// division (0 rounds down, 1193182 / 2 to the nearest, 1193181 up).
constexpr Nanoseconds ScaledTicks(Tick ticks, std::int64_t bias) {
  const std::int64_t whole = ticks.Count() / kTimerHz;
  const std::int64_t rest = ticks.Count() % kTimerHz;
  return Nanoseconds(whole * kNanosecondsPerTimerHzTicks +
                     (rest * kNanosecondsPerTimerHzTicks + bias) / kTimerHz);
}
}  // namespace stream_time_detail

// How long `ticks` ticks last, rounded to the nearest nanosecond.
constexpr Nanoseconds DurationOfTicks(Tick ticks) {
  return stream_time_detail::ScaledTicks(ticks, kTimerHz / 2);
}

// The same, rounded up: the first whole nanosecond at which tick `ticks` has occurred.
constexpr Nanoseconds DurationOfTicksRoundedUp(Tick ticks) {
  return stream_time_detail::ScaledTicks(ticks, kTimerHz - 1);
}

// Whole ticks that have occurred `duration` after tick 0.
constexpr Tick TicksIn(Nanoseconds duration) {
  const std::int64_t whole = duration.count() / kNanosecondsPerTimerHzTicks;
  const std::int64_t rest = duration.count() % kNanosecondsPerTimerHzTicks;
  return Tick(whole * kTimerHz + rest * kTimerHz / kNanosecondsPerTimerHzTicks);
}

// Where in the stream something happens: a frame and a fraction of one.
struct SamplePosition {
  Frames whole;
  double fraction = 0.0;  // in [0, 1)

  // The position as one number, for measurements; loses precision far from zero.
  double Value() const { return static_cast<double>(whole.Count()) + fraction; }

  friend bool operator==(const SamplePosition&, const SamplePosition&) = default;
  friend std::partial_ordering operator<=>(const SamplePosition& left,
                                           const SamplePosition& right) {
    if (left.whole != right.whole) return left.whole <=> right.whole;
    return left.fraction <=> right.fraction;
  }
};

// `whole` plus numerator / denominator frames, with the division floored, so the
// fraction stays in [0, 1) for negative offsets too.
SamplePosition SamplePositionOf(Frames whole, Int128 numerator, std::int64_t denominator);

// The first sample of tick `tick` in a run whose tick `anchorTick` begins at sample
// `anchorSample`: anchorSample + (tick - anchorTick) * 48000 * 2048 / 1193182, the
// division exact, so no tick of a run, however long, lands anywhere but where the
// arithmetic says; only the final fraction is rounded, to a double.
SamplePosition SampleOfTick(Tick tick, Tick anchorTick, Frames anchorSample);

}  // namespace klaviatura

// Where the device's stream is, against the monotonic clock: which sample is heard at
// a given instant, and how fast the device's clock runs, from the statuses the device
// gives. Pure arithmetic: observations are handed in.
//
// Not every status can be true. A sound server's plugin says "delay 0" while the
// server holds the stream back (a fresh sink stalls a new stream for up to two
// seconds, and then still reports 0 for a second or more), and a hardware pointer
// that does not move says nothing of where the sound is. So an observation counts
// only when its delay is above 0, and the stream counts as moving only once the
// heard sample has advanced between two such observations.
//
// The heard sample at an instant is the median, over the latest observations, of
// what each says at the fitted rate, so a delay that jitters by milliseconds from one
// status to the next (PipeWire's does) moves it by far less. The rate is a least
// squares fit over the observations of the last several seconds, and is given only
// once they span long enough for jitter and a wandering delay to average out, while
// the delay stays put over them, and when it is no more than a clock can be off.
#pragma once

#include <cstdint>

#include "base/fixed_ring.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

class DeviceClockModel {
 public:
  // The most the fitted delay may change over the fit for its rate to count.
  static constexpr Frames kSteadyDelay{48};
  // The shortest span of observations whose fit gives a rate. A delay that moves by
  // kSteadyDelay over the span fakes a rate of that much per span: over 3 s
  // that is 330 ppm, more than any sound card's clock is off, and enough to move a
  // note by 2 ms within five seconds; over 10 s it is 100 ppm. A true drift of 100
  // ppm adds up to 2 ms only after 20 s, so waiting for 10 s of statuses loses
  // nothing of it.
  static constexpr Nanoseconds kShortestFit = std::chrono::seconds(10);
  // The longest span a fit looks back over.
  static constexpr Nanoseconds kLongestFit = std::chrono::seconds(30);
  // The most a device's clock is taken to be off, in parts per million (sound cards
  // keep within 100, a sound server's null sink was seen at 180). A fit beyond it
  // measured something other than a clock, and gives no rate.
  static constexpr double kMostPartsPerMillion = 500.0;

  // The stream started anew (opened, resumed, recovered): what was seen no longer holds.
  void Reset();

  // At `time`, with `written` frames written in all, the device said `delay` of them
  // were not yet heard. Returns whether the observation counts.
  bool Observe(MonotonicTime time, Frames written, Frames delay);

  bool Moving() const { return moving_; }
  // Whether the stream moves and enough observations are held for the median: more
  // of them then change little, and a few a second keep the model up to date.
  bool Settled() const { return moving_ && points_.Size() >= kMedianPoints; }
  // The frame heard at `time`; only when Moving().
  Frames HeardAt(MonotonicTime time) const;
  // The delay the device usually reports, the median of the latest observations.
  Frames TypicalDelay() const;
  // How much faster than 48 kHz of the monotonic clock the device plays, in parts per
  // million; 0 until a fit is possible.
  double RatePartsPerMillion() const { return partsPerMillion_; }

 private:
  struct Point {
    MonotonicTime time;
    Frames heard;
    Frames delay;
  };
  static constexpr std::size_t kMedianPoints = 15;

  void Fit();

  FixedRing<Point, 1024> points_;
  bool moving_ = false;
  double partsPerMillion_ = 0.0;
};

}  // namespace klaviatura

// When the audio thread may write to its stream, and when it should next wake, by
// the monotonic clock. Pure arithmetic: times are given in, nothing is read or slept.
//
// A stream takes its samples at the sample rate. A device's own room (its "avail")
// says how much more it takes now, but a device that never blocks (ALSA's null
// device) always says "the whole buffer", and writing whenever it says so would keep
// the thread busy for ever. So, from the moment the stream starts, what has been
// written is held to what real time allows:
//   written <= buffer + elapsed + elapsed / kDriftAllowance      (in frames)
// where elapsed is the frames that real time has played since the start. The
// allowance lets a sound card whose clock runs a little fast (a real one is off by
// far less than 0.1 %) take what it asks for; a stream only runs that long while
// tunes play, and the count starts again each time it does.
// A stream that fell behind real time (it ran dry, or the thread was held up) owes
// nothing: it may be filled to its buffer again, no more.
//
// WakeTime gives the instant at which a whole chunk can be written by both
// accounts, the device's (its room grows at the sample rate) and the clock's, so
// the thread sleeps once per chunk instead of polling.
#pragma once

#include <cstdint>

#include "sound/core/stream_time.h"

namespace klaviatura {

class WritePacer {
 public:
  // One part in this many of real time may be written beyond it.
  static constexpr std::int64_t kDriftAllowance = 1000;

  explicit WritePacer(Frames buffer = Frames(0)) : buffer_(buffer) {}

  // The stream starts (or goes on after a pause or an underrun) at `time`, holding
  // `queued` frames that have not been played yet.
  void Start(MonotonicTime time, Frames queued);
  // `frames` were written at `time`.
  void Wrote(Frames frames, MonotonicTime time);

  // Frames the clock allows to be written at `time`; never negative.
  Frames Room(MonotonicTime time) const;
  // The first instant at which `chunk` may be written, when the device said at `time`
  // that it had room for `deviceRoom`: no earlier than `time`, and `time` itself when
  // the chunk fits at once.
  MonotonicTime WakeTime(MonotonicTime time, Frames deviceRoom, Frames chunk) const;

 private:
  // Frames that real time has played from the start to `time`.
  Frames Elapsed(MonotonicTime time) const;
  // The first instant at which real time has played `frames` since the start.
  MonotonicTime TimeOfElapsed(Frames frames) const;
  static Frames Allowed(Frames elapsed);

  Frames buffer_;
  MonotonicTime start_;
  // Frames written since the start, counting those queued at the start; never
  // below what real time has played (a stream that ran dry owes nothing).
  Frames written_;
};

}  // namespace klaviatura

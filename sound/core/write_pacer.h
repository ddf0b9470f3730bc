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

namespace klaviatura {

class WritePacer {
 public:
  // One part in this many of real time may be written beyond it.
  static constexpr std::int64_t kDriftAllowance = 1000;

  explicit WritePacer(std::int64_t bufferFrames = 0) : bufferFrames_(bufferFrames) {}

  // The stream starts (or goes on after a pause or an underrun) at `nanoseconds`,
  // holding `queuedFrames` that have not been played yet.
  void Start(std::int64_t nanoseconds, std::int64_t queuedFrames);
  // `frames` were written at `nanoseconds`.
  void Wrote(std::int64_t frames, std::int64_t nanoseconds);

  // Frames the clock allows to be written at `nanoseconds`; never negative.
  std::int64_t Room(std::int64_t nanoseconds) const;
  // The first instant at which `chunkFrames` may be written, when the device said at
  // `nanoseconds` that it had room for `deviceRoomFrames`: no earlier than
  // `nanoseconds`, and `nanoseconds` itself when the chunk fits at once.
  std::int64_t WakeTime(std::int64_t nanoseconds, std::int64_t deviceRoomFrames,
                        std::int64_t chunkFrames) const;

 private:
  // Frames that real time has played from the start to `nanoseconds`.
  std::int64_t ElapsedFrames(std::int64_t nanoseconds) const;
  // The first instant at which real time has played `frames` since the start.
  std::int64_t TimeOfElapsed(std::int64_t frames) const;
  static std::int64_t Allowed(std::int64_t elapsedFrames);

  std::int64_t bufferFrames_;
  std::int64_t startNanoseconds_ = 0;
  // Frames written since the start, counting those queued at the start; never
  // below what real time has played (a stream that ran dry owes nothing).
  std::int64_t writtenFrames_ = 0;
};

}  // namespace klaviatura

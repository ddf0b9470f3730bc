#include "sound/core/write_pacer.h"

#include <algorithm>

namespace klaviatura {

void WritePacer::Start(MonotonicTime time, Frames queued) {
  start_ = time;
  written_ = std::max(queued, Frames(0));
}

void WritePacer::Wrote(Frames frames, MonotonicTime time) {
  written_ = std::max(written_, Elapsed(time)) + frames;
}

Frames WritePacer::Room(MonotonicTime time) const {
  const Frames elapsed = Elapsed(time);
  const Frames room = buffer_ + Allowed(elapsed) - std::max(written_, elapsed);
  return std::max(room, Frames(0));
}

MonotonicTime WritePacer::WakeTime(MonotonicTime time, Frames deviceRoom, Frames chunk) const {
  // A chunk larger than the buffer could never be allowed.
  chunk = std::min(chunk, buffer_);
  // The device's room grows as it plays.
  const MonotonicTime deviceTime =
      deviceRoom >= chunk ? time : time + DurationOfRoundedUp(chunk - deviceRoom);
  if (Room(time) >= chunk) return deviceTime;
  // Room is short, so the stream is ahead of real time: the chunk fits once real
  // time has played `elapsed` frames with Allowed(elapsed) >= needed. The estimate
  // below is never above the answer, and a step or two reaches it.
  const Frames needed = written_ + chunk - buffer_;
  Frames elapsed(static_cast<std::int64_t>(static_cast<Int128>(needed.Count()) * kDriftAllowance /
                                           (kDriftAllowance + 1)));
  while (Allowed(elapsed) < needed) elapsed += Frames(1);
  return std::max(deviceTime, TimeOfElapsed(elapsed));
}

Frames WritePacer::Elapsed(MonotonicTime time) const {
  if (time <= start_) return Frames(0);
  return FramesIn(time - start_);
}

MonotonicTime WritePacer::TimeOfElapsed(Frames frames) const {
  return start_ + DurationOfRoundedUp(frames);
}

Frames WritePacer::Allowed(Frames elapsed) { return elapsed + elapsed / kDriftAllowance; }

}  // namespace klaviatura

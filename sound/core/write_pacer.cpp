#include "sound/core/write_pacer.h"

#include <algorithm>

#include "sound/core/sample_position.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Nanoseconds that `frames` take to play, rounded up.
std::int64_t NanosecondsOfFrames(std::int64_t frames) {
  const Int128 numerator = static_cast<Int128>(frames) * kNanosecondsPerSecond;
  return static_cast<std::int64_t>((numerator + kSampleRate - 1) / kSampleRate);
}

}  // namespace

void WritePacer::Start(std::int64_t nanoseconds, std::int64_t queuedFrames) {
  startNanoseconds_ = nanoseconds;
  writtenFrames_ = std::max<std::int64_t>(queuedFrames, 0);
}

void WritePacer::Wrote(std::int64_t frames, std::int64_t nanoseconds) {
  writtenFrames_ = std::max(writtenFrames_, ElapsedFrames(nanoseconds)) + frames;
}

std::int64_t WritePacer::Room(std::int64_t nanoseconds) const {
  const std::int64_t elapsed = ElapsedFrames(nanoseconds);
  const std::int64_t room = bufferFrames_ + Allowed(elapsed) - std::max(writtenFrames_, elapsed);
  return std::max<std::int64_t>(room, 0);
}

std::int64_t WritePacer::WakeTime(std::int64_t nanoseconds, std::int64_t deviceRoomFrames,
                                  std::int64_t chunkFrames) const {
  // A chunk larger than the buffer could never be allowed.
  const std::int64_t chunk = std::min(chunkFrames, bufferFrames_);
  // The device's room grows as it plays.
  const std::int64_t deviceTime = deviceRoomFrames >= chunk
                                      ? nanoseconds
                                      : nanoseconds + NanosecondsOfFrames(chunk - deviceRoomFrames);
  if (Room(nanoseconds) >= chunk) return deviceTime;
  // Room is short, so the stream is ahead of real time: the chunk fits once real
  // time has played `elapsed` frames with Allowed(elapsed) >= needed. The estimate
  // below is never above the answer, and a step or two reaches it.
  const std::int64_t needed = writtenFrames_ + chunk - bufferFrames_;
  std::int64_t elapsed = static_cast<std::int64_t>(static_cast<Int128>(needed) * kDriftAllowance /
                                                   (kDriftAllowance + 1));
  while (Allowed(elapsed) < needed) ++elapsed;
  return std::max(deviceTime, TimeOfElapsed(elapsed));
}

std::int64_t WritePacer::ElapsedFrames(std::int64_t nanoseconds) const {
  if (nanoseconds <= startNanoseconds_) return 0;
  const Int128 numerator = static_cast<Int128>(nanoseconds - startNanoseconds_) * kSampleRate;
  return static_cast<std::int64_t>(numerator / kNanosecondsPerSecond);
}

std::int64_t WritePacer::TimeOfElapsed(std::int64_t frames) const {
  return startNanoseconds_ + NanosecondsOfFrames(frames);
}

std::int64_t WritePacer::Allowed(std::int64_t elapsedFrames) {
  return elapsedFrames + elapsedFrames / kDriftAllowance;
}

}  // namespace klaviatura

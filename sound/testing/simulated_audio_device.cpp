/*
 * Simulates a sound device in virtual time: calls that need its present state first let Play take
 * the frames due by now_. Open leaves it prepared and empty, a full buffer in Write sets it
 * running, and running dry ends in an underrun, which Recover or Pause turns back to prepared.
 * Samples keep their index in written_ across all this, and starts_ ties indexes to times for
 * TakenAt.
 */
#include "sound/testing/simulated_audio_device.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "sound/core/stream_time.h"

namespace klaviatura {

bool SimulatedAudioDevice::Gone() const {
  return now_ >= script_.goneFrom && now_ < script_.goneUntil;
}

bool SimulatedAudioDevice::Frozen() const {
  return now_ >= script_.freezeFrom && now_ < script_.freezeUntil;
}

bool SimulatedAudioDevice::Stalled() const { return state_ == State::Running && now_ < stallEnd_; }

void SimulatedAudioDevice::Play() {
  MonotonicTime from = std::max(lastPlayed_, stallEnd_);
  const bool thawed = from < script_.freezeUntil && now_ >= script_.freezeUntil;
  // Nothing was taken while the server was frozen: it takes on from the thaw.
  if (thawed) from = std::max(from, script_.freezeUntil);
  lastPlayed_ = std::max(lastPlayed_, now_);
  if (state_ != State::Running || Frozen() || now_ <= from) return;
  if (thawed) Started(from);
  playTime_ += now_ - from;
  const double rate = 48000.0 * (1.0 + script_.partsPerMillion * 1e-6);
  // Counting from the whole play time keeps rounding from adding up over calls. With a quantum,
  // whole cycles are taken ahead: 1500 due at 1024 a cycle becomes 2048.
  auto due =
      static_cast<std::int64_t>(std::floor(static_cast<double>(playTime_.count()) * rate / 1e9));
  const std::int64_t quantum = script_.quantumFrames.Count();
  if (quantum > 0) due = (due / quantum + 1) * quantum;
  const std::int64_t take = due - takenFrames_;
  takenFrames_ = due;
  // Taking exactly what is queued already counts as running dry.
  if (take >= queued_) {
    queued_ = 0;
    state_ = State::Underrun;
    ++underruns_;
  } else {
    queued_ -= take;
    played_.push_back({now_, Frames(static_cast<std::int64_t>(written_.size()) - queued_)});
  }
}

MonotonicTime SimulatedAudioDevice::NextRoomAt() const {
  if (script_.quantumFrames <= Frames(0) || state_ != State::Running) return kNeverTime;
  const double rate = 48000.0 * (1.0 + script_.partsPerMillion * 1e-6);
  // The next cycle begins once takenFrames_ have played, and rounding up makes Play's floor reach
  // that count: 2048 frames at 48000 Hz need 42666667 ns, when Play moves on to 3072 with cycles
  // of 1024.
  const std::int64_t nextCycleFrames = takenFrames_;
  const Nanoseconds cycle(
      static_cast<std::int64_t>(std::ceil(static_cast<double>(nextCycleFrames) * 1e9 / rate)));
  return std::max(lastPlayed_, stallEnd_) + cycle - playTime_;
}

MonotonicTime SimulatedAudioDevice::CallReturnsAt(MonotonicTime begun, bool opening) const {
  const Nanoseconds takes = opening ? script_.openTakes : script_.closeTakes;
  // A call that meets the freeze takes its full time again from the thaw: frozen from 100 to 300
  // ms, one begun at 95 that takes 10 returns at 310.
  const bool frozenMeanwhile = begun < script_.freezeUntil && begun + takes >= script_.freezeFrom;
  if (!frozenMeanwhile) return begun + takes;
  // A freeze without end must not overflow the sum.
  if (script_.freezeUntil > kNeverTime - takes) return kNeverTime;
  return std::max(begun, script_.freezeUntil) + takes;
}

void SimulatedAudioDevice::Started(MonotonicTime time) {
  starts_.push_back({written_.size() - static_cast<std::size_t>(queued_), time});
}

MonotonicTime SimulatedAudioDevice::TakenAt(std::size_t index) const {
  // Newest first, so a resume or thaw overrides earlier marks for the samples from its index on.
  for (auto start = starts_.rbegin(); start != starts_.rend(); ++start) {
    if (start->index > index) continue;
    return start->time + DurationOf(Frames(static_cast<std::int64_t>(index - start->index)));
  }
  return kNeverTime;
}

int SimulatedAudioDevice::Open(ConfigReload) {
  if (Gone()) return -ENOENT;
  state_ = State::Prepared;
  queued_ = 0;
  return 0;
}

void SimulatedAudioDevice::Close() { state_ = State::Closed; }

int SimulatedAudioDevice::WakeDescriptors(pollfd*, int) {
  EngineCall();
  return 0;
}

void SimulatedAudioDevice::TakeWake(pollfd*, int) { EngineCall(); }

Frames SimulatedAudioDevice::Available() {
  EngineCall();
  if (Gone()) return FramesError(-EIO);
  Play();
  if (state_ == State::Underrun) return FramesError(-EPIPE);
  if (Stalled()) return Frames(0);
  return script_.bufferFrames - Frames(queued_);
}

Frames SimulatedAudioDevice::Write(const std::int16_t* samples, Frames frames) {
  EngineCall();
  if (Gone()) return FramesError(-EIO);
  Play();
  if (state_ == State::Underrun) return FramesError(-EPIPE);
  const std::int64_t room = script_.bufferFrames.Count() - queued_;
  if (room <= 0) return FramesError(-EAGAIN);
  const std::int64_t taken = std::min(room, frames.Count());
  written_.insert(written_.end(), samples, samples + taken);
  queued_ += taken;
  // A prepared device starts when its buffer is full: with room for 4800, two writes of 3000 take
  // 3000 and then 1800, and the second starts it. The very first start alone stalls; later ones
  // set stallEnd_ to now_, from which Status counts its delay effects.
  if (state_ == State::Prepared && queued_ >= script_.bufferFrames.Count()) {
    state_ = State::Running;
    lastPlayed_ = now_;
    playTime_ = Nanoseconds(0);
    takenFrames_ = 0;
    stallEnd_ = everStarted_ ? now_ : now_ + script_.startStall;
    everStarted_ = true;
    Started(stallEnd_);
  }
  return Frames(taken);
}

int SimulatedAudioDevice::Recover(int error) {
  EngineCall();
  if (Gone()) return -EIO;
  if (error != -EPIPE) return error;
  state_ = State::Prepared;
  queued_ = 0;
  return 0;
}

int SimulatedAudioDevice::Pause() {
  EngineCall();
  if (Gone()) return -EIO;
  // Frames due up to the pause must be taken first. Without canPause the queue is then dropped, so
  // the buffer has to fill again before anything plays.
  Play();
  ++pauses_;
  if (script_.canPause && state_ == State::Running) {
    state_ = State::Paused;
    return 0;
  }
  state_ = State::Prepared;
  queued_ = 0;
  return 0;
}

int SimulatedAudioDevice::Resume() {
  EngineCall();
  if (Gone()) return -EIO;
  // A prepared device is left alone, since Write starts it. A paused one skips the time it stood
  // still but keeps playTime_ and takenFrames_, so its cycles go on where they were.
  if (state_ != State::Paused) return 0;
  state_ = State::Running;
  lastPlayed_ = now_;
  Started(now_);
  return 0;
}

int SimulatedAudioDevice::Status(DeviceStatus& status) {
  EngineCall();
  ++statusReads_;
  if (Gone()) return -EIO;
  Play();
  status.time = now_;
  status.running = state_ == State::Running;
  const Frames queued(queued_);
  const bool silentAboutDelay = Stalled() || now_ < stallEnd_ + script_.zeroDelayFor;
  if (Stalled() && script_.stallDelayShrinks) {
    // The reported delay falls as if playing, though nothing is taken: 50 ms into the stall, 4800
    // queued plus a latency of 960 less 2400 gives 3360.
    const Frames played = FramesIn(now_ - (stallEnd_ - script_.startStall));
    status.delayFrames = std::max(queued + script_.serverLatencyFrames - played, Frames(1));
    status.availableFrames = Frames(0);
    return 0;
  }
  if (silentAboutDelay) {
    status.delayFrames = Frames(0);
    status.availableFrames = Stalled() ? Frames(0) : script_.bufferFrames - queued;
    return 0;
  }
  Frames jitter(0);
  if (script_.jitterFrames > Frames(0)) {
    // A fixed scramble of the instant: the same run gives the same jitter.
    const auto scrambled =
        static_cast<std::uint64_t>(NanosecondsOf(now_)) * 0x9E3779B97F4A7C15ULL >> 33;
    const std::int64_t most = script_.jitterFrames.Count();
    jitter = Frames(
        static_cast<std::int64_t>(scrambled % static_cast<std::uint64_t>(2 * most + 1)) - most);
  }
  Frames settling(0);
  if (script_.settlingFor > Nanoseconds(0)) {
    const Nanoseconds since = std::min(now_ - stallEnd_, script_.settlingFor);
    // Grows in a straight line and then stays: 960 frames over 200 ms add 240 after 50 ms. The
    // wide product keeps frames times nanoseconds from overflowing.
    settling =
        Frames(static_cast<std::int64_t>(static_cast<Int128>(script_.settlingDelayFrames.Count()) *
                                         since.count() / script_.settlingFor.count()));
  }
  const Frames serverLatency =
      now_ >= script_.movedAt ? script_.movedLatencyFrames : script_.serverLatencyFrames;
  status.delayFrames = std::max(queued + serverLatency + settling + jitter, Frames(1));
  status.availableFrames = script_.bufferFrames - queued;
  return 0;
}

}  // namespace klaviatura

#include "sound/testing/simulated_audio_device.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "sound/core/sample_position.h"

namespace klaviatura {

bool SimulatedAudioDevice::Gone() const {
  return now_ >= script_.goneFrom && now_ < script_.goneUntil;
}

bool SimulatedAudioDevice::Frozen() const {
  return now_ >= script_.freezeFrom && now_ < script_.freezeUntil;
}

bool SimulatedAudioDevice::Stalled() const { return state_ == State::Running && now_ < stallEnd_; }

void SimulatedAudioDevice::Play() {
  std::int64_t from = std::max(lastPlayed_, stallEnd_);
  const bool thawed = from < script_.freezeUntil && now_ >= script_.freezeUntil;
  // Nothing was taken while the server was frozen: it takes on from the thaw.
  if (thawed) from = std::max(from, script_.freezeUntil);
  lastPlayed_ = std::max(lastPlayed_, now_);
  if (state_ != State::Running || Frozen() || now_ <= from) return;
  if (thawed) Started(from);
  playNanoseconds_ += now_ - from;
  const double rate = 48000.0 * (1.0 + script_.partsPerMillion * 1e-6);
  auto due =
      static_cast<std::int64_t>(std::floor(static_cast<double>(playNanoseconds_) * rate / 1e9));
  if (script_.quantumFrames > 0) due = (due / script_.quantumFrames + 1) * script_.quantumFrames;
  const std::int64_t take = due - takenFrames_;
  takenFrames_ = due;
  if (take >= queued_) {
    queued_ = 0;
    state_ = State::Underrun;
    ++underruns_;
  } else {
    queued_ -= take;
    played_.push_back({now_, static_cast<std::int64_t>(written_.size()) - queued_});
  }
}

std::int64_t SimulatedAudioDevice::NextRoomAt() const {
  if (script_.quantumFrames <= 0 || state_ != State::Running)
    return std::numeric_limits<std::int64_t>::max();
  const double rate = 48000.0 * (1.0 + script_.partsPerMillion * 1e-6);
  const std::int64_t nextCycleFrames = takenFrames_;
  const auto cycleNanoseconds =
      static_cast<std::int64_t>(std::ceil(static_cast<double>(nextCycleFrames) * 1e9 / rate));
  return std::max(lastPlayed_, stallEnd_) + cycleNanoseconds - playNanoseconds_;
}

std::int64_t SimulatedAudioDevice::CallReturnsAt(std::int64_t begun, bool opening) const {
  const std::int64_t takes = opening ? script_.openNanoseconds : script_.closeNanoseconds;
  const bool frozenMeanwhile = begun < script_.freezeUntil && begun + takes >= script_.freezeFrom;
  if (!frozenMeanwhile) return begun + takes;
  if (script_.freezeUntil > std::numeric_limits<std::int64_t>::max() - takes) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return std::max(begun, script_.freezeUntil) + takes;
}

void SimulatedAudioDevice::Started(std::int64_t nanoseconds) {
  starts_.push_back({written_.size() - static_cast<std::size_t>(queued_), nanoseconds});
}

std::int64_t SimulatedAudioDevice::TakenAt(std::size_t index) const {
  for (auto start = starts_.rbegin(); start != starts_.rend(); ++start) {
    if (start->index > index) continue;
    return start->nanoseconds +
           static_cast<std::int64_t>(index - start->index) * 1'000'000'000 / 48000;
  }
  return -1;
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

std::int64_t SimulatedAudioDevice::Available() {
  EngineCall();
  if (Gone()) return -EIO;
  Play();
  if (state_ == State::Underrun) return -EPIPE;
  if (Stalled()) return 0;
  return script_.bufferFrames - queued_;
}

std::int64_t SimulatedAudioDevice::Write(const std::int16_t* samples, std::int64_t frames) {
  EngineCall();
  if (Gone()) return -EIO;
  Play();
  if (state_ == State::Underrun) return -EPIPE;
  const std::int64_t room = script_.bufferFrames - queued_;
  if (room <= 0) return -EAGAIN;
  const std::int64_t taken = std::min(room, frames);
  written_.insert(written_.end(), samples, samples + taken);
  queued_ += taken;
  if (state_ == State::Prepared && queued_ >= script_.bufferFrames) {
    state_ = State::Running;
    lastPlayed_ = now_;
    playNanoseconds_ = 0;
    takenFrames_ = 0;
    stallEnd_ = everStarted_ ? now_ : now_ + script_.startStallNanoseconds;
    everStarted_ = true;
    Started(stallEnd_);
  }
  return taken;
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
  status.nanoseconds = now_;
  status.running = state_ == State::Running;
  const bool silentAboutDelay = Stalled() || now_ < stallEnd_ + script_.zeroDelayNanoseconds;
  if (Stalled() && script_.stallDelayShrinks) {
    const std::int64_t stalledFor = now_ - (stallEnd_ - script_.startStallNanoseconds);
    const auto played =
        static_cast<std::int64_t>(static_cast<Int128>(stalledFor) * kSampleRate / 1'000'000'000);
    status.delayFrames = std::max<std::int64_t>(queued_ + script_.serverLatencyFrames - played, 1);
    status.availableFrames = 0;
    return 0;
  }
  if (silentAboutDelay) {
    status.delayFrames = 0;
    status.availableFrames = Stalled() ? 0 : script_.bufferFrames - queued_;
    return 0;
  }
  std::int64_t jitter = 0;
  if (script_.jitterFrames > 0) {
    // A fixed scramble of the instant: the same run gives the same jitter.
    const auto scrambled = static_cast<std::uint64_t>(now_) * 0x9E3779B97F4A7C15ULL >> 33;
    jitter = static_cast<std::int64_t>(scrambled %
                                       static_cast<std::uint64_t>(2 * script_.jitterFrames + 1)) -
             script_.jitterFrames;
  }
  std::int64_t settling = 0;
  if (script_.settlingNanoseconds > 0) {
    const std::int64_t since = std::min(now_ - stallEnd_, script_.settlingNanoseconds);
    settling = static_cast<std::int64_t>(static_cast<Int128>(script_.settlingDelayFrames) * since /
                                         script_.settlingNanoseconds);
  }
  const std::int64_t serverLatency = script_.movedAt >= 0 && now_ >= script_.movedAt
                                         ? script_.movedLatencyFrames
                                         : script_.serverLatencyFrames;
  status.delayFrames = std::max<std::int64_t>(queued_ + serverLatency + settling + jitter, 1);
  status.availableFrames = script_.bufferFrames - queued_;
  return 0;
}

}  // namespace klaviatura

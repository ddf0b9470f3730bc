/*
 * Merges the supervisor's and the feeder's separate states into one wake time per step. Speaker
 * events go to the feeder, and calls that may touch the stream are followed by TakeLoss, which
 * passes a lost device on to the supervisor. Step plays as usual until End, then moves ending_
 * forward from Flushing through Closing to Over and never back.
 */
#include "sound/core/speaker_engine.h"

#include <algorithm>

namespace klaviatura {

SpeakerEngine::SpeakerEngine(AudioDevice& device, DeviceWorker& worker, Volume volume,
                             MonotonicTime now)
    : feeder_(device, volume), supervisor_(worker, now) {}

SpeakerEngine::State SpeakerEngine::CurrentState() const {
  switch (supervisor_.CurrentPhase()) {
    case DeviceSupervisor::Phase::Closed:
      return State::Closed;
    case DeviceSupervisor::Phase::Opening:
      return State::Opening;
    case DeviceSupervisor::Phase::Open:
      break;
  }
  switch (feeder_.CurrentState()) {
    case StreamFeeder::State::Running:
      return State::Running;
    case StreamFeeder::State::Paused:
      return State::Paused;
    case StreamFeeder::State::NoDevice:
    case StreamFeeder::State::Ready:
      break;
  }
  return State::Ready;
}

// The feeder's flag is cleared as it is read, so one loss reaches the supervisor once.
void SpeakerEngine::TakeLoss(MonotonicTime now) {
  if (!feeder_.TakeLoss()) return;
  supervisor_.Lose(now);
  reopenWanted_ = true;
}

void SpeakerEngine::BeginRun(Tick firstTick, MonotonicTime firstTickAt, MonotonicTime now) {
  supervisor_.HurryForTune(now);
  feeder_.BeginRun(firstTick, firstTickAt, now);
  TakeLoss(now);
}

void SpeakerEngine::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, MonotonicTime now) {
  feeder_.Sound(startTick, durationTicks, hz, now);
  TakeLoss(now);
}

// No TakeLoss here: the feeder's Cut changes only its timeline and makes no device call.
void SpeakerEngine::Cut(Tick tick, MonotonicTime now) { feeder_.Cut(tick, now); }

void SpeakerEngine::End(MonotonicTime now) {
  if (Ending()) return;
  ending_ = EndPhase::Flushing;
  endedAt_ = now;
  // An entry ending a second from now gives a deadline four seconds away; one that ended five
  // seconds ago would give a time already past, so kEndLinger decides.
  endDeadline_ = std::max(now + kEndLinger, feeder_.LastEntryEnd() + kEndGrace);
}

// A device still being opened is a server that may never ready a stream (a frozen
// one, one without a session manager): it is given kEndLinger, never the whole grace.
bool SpeakerEngine::Heard(MonotonicTime now) {
  const bool lingered = now - endedAt_ >= kEndLinger;
  if (supervisor_.CurrentPhase() == DeviceSupervisor::Phase::Opening) {
    return feeder_.NothingWaits() || lingered;
  }
  return feeder_.Heard(lingered);
}

MonotonicTime SpeakerEngine::StepClosing(MonotonicTime now) {
  if (!supervisor_.WorkerBusy() || now >= endDeadline_) {
    ending_ = EndPhase::Over;
    return kNever;
  }
  // The worker's finish is found by looking again, so the sleep is kept to kEndLook.
  return std::min(endDeadline_, now + kEndLook);
}

MonotonicTime SpeakerEngine::Step(MonotonicTime now) {
  switch (ending_) {
    case EndPhase::None:
      return StepPlaying(now);
    case EndPhase::Flushing:
      break;
    case EndPhase::Closing:
      return StepClosing(now);
    case EndPhase::Over:
      return kNever;
  }
  const MonotonicTime wake = StepPlaying(now);
  // The feeder may return kNever, as for a paused stream, so the flush sets its own wake.
  if (now < endDeadline_ && !Heard(now)) return std::min(wake, now + kEndLook);
  // The close may block as an open may: it is waited for a moment, then left to the
  // worker's thread, as an open under way is at once.
  supervisor_.Finish();
  feeder_.Finish();
  ending_ = EndPhase::Closing;
  // The flush is over, so the same field now bounds the close.
  endDeadline_ = now + kCloseWait;
  return StepClosing(now);
}

MonotonicTime SpeakerEngine::StepPlaying(MonotonicTime now) {
  if (supervisor_.CurrentPhase() == DeviceSupervisor::Phase::Opening && supervisor_.Await(now)) {
    // Opened restarts the timeline and the stream, so it comes before late entries are skipped and
    // the feeder steps.
    feeder_.Opened(now);
    reopenWanted_ = false;
  }
  feeder_.SkipHopelesslyLate(now);
  switch (supervisor_.CurrentPhase()) {
    case DeviceSupervisor::Phase::Closed:
      if (Ending() || !(reopenWanted_ || feeder_.DeviceWanted(now))) return kNever;
      return supervisor_.OpenWhenAllowed(now);
    case DeviceSupervisor::Phase::Opening:
      return supervisor_.OpenDeadline();
    case DeviceSupervisor::Phase::Open:
      break;
  }
  const MonotonicTime wake = feeder_.Step(now, Ending());
  TakeLoss(now);
  return wake;
}

}  // namespace klaviatura

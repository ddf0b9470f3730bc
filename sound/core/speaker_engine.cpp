#include "sound/core/speaker_engine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "sound/core/band_limited_step.h"
#include "sound/core/tick_time.h"
#include "sound/core/tone_renderer.h"

namespace klaviatura {
namespace {

std::int64_t NanosecondsOfFrames(std::int64_t frames) {
  return static_cast<std::int64_t>(static_cast<Int128>(frames) * 1'000'000'000 / kSampleRate);
}

}  // namespace

SpeakerEngine::SpeakerEngine(AudioDevice& device, DeviceWorker& worker, Volume volume,
                             std::int64_t now)
    : device_(device),
      worker_(worker),
      amplitude_(ToneAmplitudeAt(volume)),
      scheduler_(0, amplitude_) {
  AskOpen(now);
}

void SpeakerEngine::AskOpen(std::int64_t now) {
  const ConfigReload reload = attempted_ ? ConfigReload::Reload : ConfigReload::Keep;
  attempted_ = true;
  worker_.BeginOpen(reload);
  state_ = State::Opening;
  openAskedAt_ = now;
}

void SpeakerEngine::AwaitOpen(std::int64_t now) {
  switch (worker_.Poll()) {
    case DeviceWorker::Report::Opened:
      TakeOpened(now);
      return;
    case DeviceWorker::Report::Busy:
      if (now - openAskedAt_ < kOpenWait) return;
      // Whatever the worker opens from now on, it closes itself.
      worker_.Abandon();
      break;
    case DeviceWorker::Report::Idle:
    case DeviceWorker::Report::Failed:
      break;
  }
  state_ = State::Closed;
  BackOff(now);
}

void SpeakerEngine::TakeOpened(std::int64_t now) {
  backOff_ = kFirstBackOff;
  state_ = State::Ready;
  scheduler_.Restart();
  buffer_.assign(static_cast<std::size_t>(device_.PeriodFrames()), 0);
  bufferedFrames_ = 0;
  pacer_ = WritePacer(device_.BufferFrames());
  model_.Reset();
  everMoved_ = false;
  movedSinceOpen_ = false;
  // The stream starts at once, silent: a sound server that holds a new stream back
  // (a fresh PulseAudio does, up to its next two-second mark) does so while nothing
  // is to sound yet, and the stream is paused only once it was seen moving.
  StartStream(now);
}

// A device is wanted while a run has entries waiting to sound, or is still sounding
// by its ticks after the stream was lost in it: the program may queue more behind it
// on its run, and a stream opened now has its server's hold of a new stream over
// before they are due.
std::int64_t SpeakerEngine::OpenWhenWanted(std::int64_t now) {
  if (Ending() || !runAudible_) return kNever;
  if (!scheduler_.Waiting() && now >= lastEntryEnd_) return kNever;
  if (now < nextAttempt_) return nextAttempt_;
  // An abandoned open or a close not yet back: the worker's return wakes the thread.
  if (worker_.Poll() == DeviceWorker::Report::Busy) return kNever;
  AskOpen(now);
  return openAskedAt_ + kOpenWait;
}

void SpeakerEngine::BackOff(std::int64_t now) {
  nextAttempt_ = now + backOff_;
  backOff_ = std::min(backOff_ * 2, kLongestBackOff);
}

// What was handed in of the run goes with the stream; the run itself goes on: what
// the program queues on it from now on (the tunes played behind the one sounding)
// is kept in ticks and placed on the next stream as a run of its own.
void SpeakerEngine::Lose(std::int64_t now) {
  worker_.BeginClose();
  state_ = State::Closed;
  runBegun_ = false;
  scheduler_.Clear();
  bufferedFrames_ = 0;
  model_.Reset();
  BackOff(now);
}

void SpeakerEngine::Finish() {
  if (state_ == State::Opening) worker_.Abandon();
  if (DeviceOpen()) worker_.BeginClose();
  state_ = State::Closed;
  runAudible_ = false;
}

void SpeakerEngine::End(std::int64_t now) {
  if (Ending()) return;
  ending_ = EndPhase::Flushing;
  endedAt_ = now;
  endDeadline_ = std::max(now + kEndLinger, lastEntryEnd_ + kEndGrace);
}

// What was written is heard once the device's heard sample has passed the last one
// rendered while something was to sound; entries still waiting on the timeline must
// be written first. A stream that does not run, or one lost, holds nothing that will
// be heard. A device still being opened, or one whose stream was never seen moving
// since it opened, is a server that may never ready a stream (a frozen one, one
// without a session manager): it is given kEndLinger, never the whole grace.
bool SpeakerEngine::Heard(std::int64_t now) {
  const bool lingered = now - endedAt_ >= kEndLinger;
  if (state_ == State::Opening) return !runAudible_ || !scheduler_.Waiting() || lingered;
  if (state_ != State::Running || !runAudible_) return true;
  if (!movedSinceOpen_ && lingered) return true;
  if (!scheduler_.Idle()) return false;
  DeviceStatus status;
  if (device_.Status(status) < 0 || !status.running) return true;
  // A stream held back says delay 0 while it holds everything.
  if (status.delayFrames <= 0) return everMoved_;
  return WrittenFrames() - status.delayFrames >= audibleEnd_;
}

std::int64_t SpeakerEngine::StepClosing(std::int64_t now) {
  if (worker_.Poll() != DeviceWorker::Report::Busy || now >= endDeadline_) {
    ending_ = EndPhase::Over;
    return kNever;
  }
  return std::min(endDeadline_, now + kEndLook);
}

void SpeakerEngine::StartStream(std::int64_t now) {
  if (state_ == State::Paused && device_.Resume() < 0) {
    Lose(now);
    return;
  }
  state_ = State::Running;
  model_.Reset();
  everMoved_ = false;
  lastProgress_ = now;
  streamStartedAt_ = now;
  writtenAtStart_ = WrittenFrames();
  const std::int64_t available = device_.Available();
  const std::int64_t queued = available < 0 ? 0 : device_.BufferFrames() - available;
  pacer_.Start(now, queued);
  deviceRoom_ = std::max<std::int64_t>(available, 0);
  roomDue_ = 0;
}

void SpeakerEngine::BeginRun(Tick firstTick, std::int64_t firstTickNanoseconds, std::int64_t now) {
  lastActivity_ = now;
  runAudible_ = true;
  runFirstTick_ = firstTick;
  runFirstTickNanoseconds_ = firstTickNanoseconds;
  runBegun_ = false;
  if (state_ == State::Ready || state_ == State::Paused) StartStream(now);
}

std::int64_t SpeakerEngine::NanosecondsAt(Tick tick) const {
  const Tick ticks = tick - runFirstTick_;
  return runFirstTickNanoseconds_ +
         (ticks >= 0 ? NanosecondsOfTicksRounded(ticks) : -NanosecondsOfTicksRounded(-ticks));
}

// The lateness of the first entry still to sound: with no place for it yet, how long
// ago its tick was, since it would begin about now; on a moving stream, how far its
// sample lies beyond the one the device clock says is due at its tick. While a stream
// has not been seen moving nothing can be told, and nothing is skipped.
void SpeakerEngine::SkipHopelesslyLate(std::int64_t now) {
  if (!runAudible_ || !scheduler_.Waiting()) return;
  const std::int64_t dueAt = NanosecondsAt(scheduler_.FirstWaitingTick());
  std::int64_t late = 0;
  if (!scheduler_.Anchored()) {
    late =
        static_cast<std::int64_t>(static_cast<Int128>(now - dueAt) * kSampleRate / 1'000'000'000);
  } else if (state_ == State::Running && model_.Moving()) {
    late = scheduler_.FirstWaitingSample() - (model_.HeardAt(dueAt) + model_.TypicalDelay());
  }
  if (late > kHopelesslyLate) scheduler_.SkipWaiting(late - kHopelesslyLate);
}

// A run is placed no sooner than a buffer ahead of its first waiting entry's tick: a
// run begins a tick ahead of its first entry, but entries queued on a run that went
// on across a lost stream may lie seconds ahead, and placed on the first free sample
// they would sound that much early.
bool SpeakerEngine::PlacementDue(std::int64_t now) const {
  return NanosecondsAt(scheduler_.FirstWaitingTick()) - now <=
         NanosecondsOfFrames(device_.BufferFrames());
}

// The run is placed when its first entry is there and the stream runs, not when it
// begins: the thread may have written on in between, and a run placed before that
// would lose its start.
void SpeakerEngine::PlaceRun() {
  std::int64_t anchor = scheduler_.EarliestAnchor();
  if (WrittenFrames() == 0) {
    // A sound server may lose the first few milliseconds of a new stream (PulseAudio
    // waking a suspended sink does): the first run comes after a little silence.
    anchor += kNewStreamLead;
  }
  if (model_.Moving()) {
    // The same latency for every run on a moving stream, what the device usually
    // holds, where the stream's fill allows it. The stream is kept full, so that is
    // never more than a buffer beyond the first free sample: a mapping that says more
    // is one from before some trouble of the server's (a restart, a freeze, a start
    // stall), and a run placed by it would carry that trouble's delay on.
    const std::int64_t due = NanosecondsAt(scheduler_.FirstWaitingTick());
    anchor = std::clamp(model_.HeardAt(due) + model_.TypicalDelay(), anchor,
                        anchor + device_.BufferFrames());
  }
  scheduler_.Anchor(anchor);
}

void SpeakerEngine::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, std::int64_t now) {
  lastActivity_ = now;
  if (!runAudible_) return;
  if (durationTicks > 0) {
    lastEntryEnd_ = std::max(lastEntryEnd_, NanosecondsAt(startTick + durationTicks));
  }
  if (!runBegun_) {
    // Whether the run continues the timeline is told by its first entry, not by its
    // beginning: an entry of the run before that was still waiting then may have
    // been written since, and a run continuing behind it would begin too late.
    scheduler_.BeginRun(runFirstTick_);
    runBegun_ = true;
  }
  if (!scheduler_.Sound(startTick, durationTicks, hz)) EventsLost();
  // Entries of a run that went on across a lost stream may come to a device that was
  // opened, or paused, since.
  if (state_ == State::Ready || state_ == State::Paused) StartStream(now);
}

void SpeakerEngine::Cut(Tick tick, std::int64_t now) {
  lastActivity_ = now;
  if (runAudible_ && runBegun_) {
    scheduler_.Cut(tick);
    lastEntryEnd_ =
        std::min(lastEntryEnd_, std::max(NanosecondsAt(tick), runFirstTickNanoseconds_));
  }
}

void SpeakerEngine::EventsLost() {
  runAudible_ = false;
  scheduler_.Clear();
}

std::int64_t SpeakerEngine::Step(std::int64_t now) {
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
  const std::int64_t wake = StepPlaying(now);
  if (now < endDeadline_ && !Heard(now)) return std::min(wake, now + kEndLook);
  // The close may block as an open may: it is waited for a moment, then left to the
  // worker's thread, as an open under way is at once.
  Finish();
  ending_ = EndPhase::Closing;
  endDeadline_ = now + kCloseWait;
  return StepClosing(now);
}

std::int64_t SpeakerEngine::StepPlaying(std::int64_t now) {
  awaitingRoom_ = false;
  if (state_ == State::Opening) AwaitOpen(now);
  SkipHopelesslyLate(now);
  if (state_ == State::Closed) return OpenWhenWanted(now);
  if (state_ == State::Opening) return openAskedAt_ + kOpenWait;
  if (state_ == State::Ready || state_ == State::Paused) return kNever;
  if (runAudible_ && !scheduler_.Anchored() && scheduler_.Waiting() && PlacementDue(now)) {
    PlaceRun();
  }
  DeviceStatus status;
  const bool observed = ReadStatus(now, status);
  const std::int64_t writtenBefore = WrittenFrames();
  recovered_ = false;
  Feed(now, observed ? status.availableFrames : kUnknownRoom);
  if (state_ != State::Running) return kNever;
  // A status from before a recovery says nothing of the stream after it.
  if (observed && !recovered_) Observe(status, WrittenFrames() - writtenBefore);
  TakeUpDrift();
  const std::int64_t stallLimit = everMoved_ ? kStallLimit : kStartStallLimit;
  if (now - lastProgress_ > stallLimit) {
    Lose(now);
    return kNever;
  }
  PauseWhenIdle(now);
  if (state_ != State::Running) return kNever;
  return NextWake(now);
}

void SpeakerEngine::Feed(std::int64_t now, std::int64_t knownRoom) {
  // At most a buffer's worth at a time, and never further ahead of real time than
  // the pacer allows: a device that never blocks (ALSA's null device) would
  // otherwise keep the thread busy for ever.
  int recoveries = 0;
  const std::int64_t chunk = device_.PeriodFrames();
  for (std::int64_t fed = 0; fed < device_.BufferFrames();) {
    const std::int64_t available = knownRoom != kUnknownRoom ? knownRoom : device_.Available();
    knownRoom = kUnknownRoom;
    if (available < 0) {
      if (++recoveries > kMostRecoveries || !Recover(static_cast<int>(available), now)) return;
      continue;
    }
    deviceRoom_ = available;
    const std::int64_t room = std::min(available, pacer_.Room(now));
    if (bufferedFrames_ == 0) {
      if (room < chunk) return;
      const bool audible = !scheduler_.Idle();
      scheduler_.Render(buffer_);
      bufferedFrames_ = static_cast<std::int64_t>(buffer_.size());
      if (audible) audibleEnd_ = scheduler_.NextSample();
    }
    if (room <= 0) return;
    const std::int64_t offset = static_cast<std::int64_t>(buffer_.size()) - bufferedFrames_;
    const std::int64_t written =
        device_.Write(buffer_.data() + offset, std::min(bufferedFrames_, room));
    if (written == -EAGAIN) {
      deviceRoom_ = 0;
      return;
    }
    if (written < 0) {
      if (++recoveries > kMostRecoveries || !Recover(static_cast<int>(written), now)) return;
      continue;
    }
    if (written == 0) return;
    bufferedFrames_ -= written;
    fed += written;
    pacer_.Wrote(written, now);
    deviceRoom_ = available - written;
    roomDue_ = 0;
    lastProgress_ = now;
    // Neither account has room for another period: no need to ask the device.
    if (bufferedFrames_ == 0 && std::min(deviceRoom_, pacer_.Room(now)) < chunk) return;
  }
}

// An underrun or a suspend is recovered; anything else means the device is gone.
// What was written stays on the timeline: the samples that follow are written where
// they were to go, so an underrun costs a moment of silence, never the rhythm.
bool SpeakerEngine::Recover(int error, std::int64_t now) {
  if ((error != -EPIPE && error != -ESTRPIPE) || device_.Recover(error) < 0) {
    Lose(now);
    return false;
  }
  model_.Reset();
  recovered_ = true;
  writtenAtStart_ = WrittenFrames();
  const std::int64_t available = device_.Available();
  pacer_.Start(now, available < 0 ? 0 : device_.BufferFrames() - available);
  roomDue_ = 0;
  return true;
}

bool SpeakerEngine::ReadStatus(std::int64_t now, DeviceStatus& status) {
  if (model_.Settled() && now - lastObserved_ < kObserveInterval) return false;
  lastObserved_ = now;
  return device_.Status(status) >= 0 && status.running;
}

// The status was read before this step wrote `writtenSince`: the delay it gave is
// counted as it stands after the writing, as the stream's usual fill is what a run
// is placed behind.
void SpeakerEngine::Observe(const DeviceStatus& status, std::int64_t writtenSince) {
  // A stream its server holds back (a fresh PulseAudio holds a new one up to its next
  // two-second mark) takes nothing beyond what was queued when it started, whatever
  // its plugin says of the delay meanwhile: the pulse plugin's shrinks as if the
  // stream played. Only a stream that has taken more than a buffer since it started
  // has a position worth observing.
  if (WrittenFrames() - writtenAtStart_ <= device_.BufferFrames()) return;
  const std::int64_t delay = status.delayFrames > 0 ? status.delayFrames + writtenSince : 0;
  if (model_.Observe(status.nanoseconds, WrittenFrames(), delay) && model_.Moving()) {
    everMoved_ = true;
    movedSinceOpen_ = true;
  }
}

void SpeakerEngine::TakeUpDrift() {
  const double partsPerMillion = model_.RatePartsPerMillion();
  if (!runAudible_ || scheduler_.Idle() || partsPerMillion == 0.0) return;
  // A device that plays fast hears each sample early: the run's silences grow by the
  // rate's share of what has been played since the anchor.
  const double elapsed = static_cast<double>(WrittenFrames() - scheduler_.AnchorSample());
  const auto wanted = static_cast<std::int64_t>(std::llround(elapsed * partsPerMillion * 1e-6));
  const std::int64_t planned = scheduler_.AppliedAdjustment() + scheduler_.PendingAdjustment();
  if (std::abs(wanted - planned) > kDriftDeadband) scheduler_.AdjustAnchor(wanted - planned);
}

void SpeakerEngine::PauseWhenIdle(std::int64_t now) {
  // While something is to sound, the idle time has not begun; nor while a new
  // stream has not been seen moving (up to the longest start stall), so that the
  // server's hold of a new stream is over before anything is to sound; nor at the end.
  const bool warming = !everMoved_ && now - streamStartedAt_ < kStartStallLimit;
  if (!scheduler_.Idle() || warming || Ending()) {
    lastActivity_ = now;
    return;
  }
  if (now - lastActivity_ < kIdleLinger) return;
  if (device_.Pause() == 0) {
    state_ = State::Paused;
    model_.Reset();
  }
  lastActivity_ = now;
}

std::int64_t SpeakerEngine::PeriodNanoseconds() const {
  return NanosecondsOfFrames(device_.PeriodFrames());
}

// The engine sleeps until the next period fits by both the device's account and the
// clock's, so it wakes about once per period. When that time came and the device
// still had no room (a sound server's plugin counts its room in steps, as the server
// asks for more), it waits for the device to say it has room, at most a period. The
// device is asked only then: through a plugin it says "ready" far more often than
// once a period. A device that signals each step of its room is waited for at once
// while it has none, the time then only a bound, a period beyond the reckoned one.
std::int64_t SpeakerEngine::NextWake(std::int64_t now) {
  awaitingRoom_ = roomDue_ != 0 && now >= roomDue_;
  if (awaitingRoom_) return now + PeriodNanoseconds();
  roomDue_ = pacer_.WakeTime(now, deviceRoom_, device_.PeriodFrames());
  if (device_.SignalsEachRoom() && deviceRoom_ < device_.PeriodFrames()) {
    awaitingRoom_ = true;
    return roomDue_ + PeriodNanoseconds();
  }
  return roomDue_;
}

}  // namespace klaviatura

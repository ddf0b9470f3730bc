#include "sound/core/stream_feeder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "sound/core/band_limited_step.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"

namespace klaviatura {

StreamFeeder::StreamFeeder(AudioDevice& device, Volume volume)
    : device_(device), amplitude_(ToneAmplitudeAt(volume)), scheduler_(Frames(0), amplitude_) {}

void StreamFeeder::Opened(MonotonicTime now) {
  state_ = State::Ready;
  scheduler_.Restart();
  buffer_.assign(static_cast<std::size_t>(device_.PeriodFrames().Count()), 0);
  bufferedFrames_ = Frames(0);
  pacer_ = WritePacer(Buffer());
  model_.Reset();
  everMoved_ = false;
  movedSinceOpen_ = false;
  placeBehind_ = false;
  // The stream starts at once, silent: a sound server that holds a new stream back
  // (a fresh PulseAudio does, up to its next two-second mark) does so while nothing
  // is to sound yet, and the stream is paused only once it was seen moving.
  StartStream(now);
}

bool StreamFeeder::DeviceWanted(MonotonicTime now) const {
  if (!runAudible_) return false;
  return scheduler_.Waiting() || now < lastEntryEnd_;
}

// What was placed of the run goes with the stream, and so does the rest of the tune
// sounding; the run itself goes on: the tunes already queued behind that one, and
// what the program queues on the run from now on, are kept in ticks and placed on
// the next stream as a run of its own, afresh.
void StreamFeeder::Lose() {
  state_ = State::NoDevice;
  lost_ = true;
  runBegun_ = false;
  placeBehind_ = false;
  scheduler_.KeepWaiting();
  bufferedFrames_ = Frames(0);
  model_.Reset();
}

bool StreamFeeder::TakeLoss() {
  const bool lost = lost_;
  lost_ = false;
  return lost;
}

void StreamFeeder::Finish() {
  state_ = State::NoDevice;
  runAudible_ = false;
}

// What was written is heard once the device's heard sample has passed the last one
// rendered while something was to sound; entries still waiting on the timeline must
// be written first. A stream that does not run, or one lost, holds nothing that will
// be heard. One whose stream was never seen moving since it opened is a server that
// may never ready a stream (a frozen one, one without a session manager): it is
// given the end's least time, never the whole grace.
bool StreamFeeder::Heard(bool lingered) {
  if (state_ != State::Running || !runAudible_) return true;
  if (!movedSinceOpen_ && lingered) return true;
  if (!scheduler_.Idle()) return false;
  DeviceStatus status;
  if (device_.Status(status) < 0 || !status.running) return true;
  // A stream held back says delay 0 while it holds everything.
  if (status.delayFrames <= Frames(0)) return everMoved_;
  return WrittenFrames() - status.delayFrames >= audibleEnd_;
}

void StreamFeeder::StartStream(MonotonicTime now) {
  if (state_ == State::Paused && device_.Resume() < 0) {
    Lose();
    return;
  }
  state_ = State::Running;
  model_.Reset();
  everMoved_ = false;
  lastProgress_ = now;
  streamStartedAt_ = now;
  writtenAtStart_ = WrittenFrames();
  const Frames available = device_.Available();
  const Frames queued = available < Frames(0) ? Frames(0) : Buffer() - available;
  pacer_.Start(now, queued);
  deviceRoom_ = std::max(available, Frames(0));
  roomDue_ = MonotonicTime();
}

void StreamFeeder::BeginRun(Tick firstTick, MonotonicTime firstTickAt, MonotonicTime now) {
  lastActivity_ = now;
  runAudible_ = true;
  runFirstTick_ = firstTick;
  runFirstTickAt_ = firstTickAt;
  runBegun_ = false;
  if (state_ == State::Ready || state_ == State::Paused) StartStream(now);
}

MonotonicTime StreamFeeder::TimeAt(Tick tick) const {
  const Tick ticks = tick - runFirstTick_;
  return runFirstTickAt_ + (ticks >= 0 ? DurationOfTicks(ticks) : -DurationOfTicks(-ticks));
}

// The lateness of the first entry still to sound: with no place for it yet, how long
// ago its tick was, since it would begin about now; on a moving stream, how far its
// sample lies beyond the one the device clock says is due at its tick. While a stream
// has not been seen moving nothing can be told, and nothing is skipped.
void StreamFeeder::SkipHopelesslyLate(MonotonicTime now) {
  if (!runAudible_ || !scheduler_.Waiting()) return;
  const MonotonicTime dueAt = TimeAt(scheduler_.FirstWaitingTick());
  Frames late(0);
  if (!scheduler_.Anchored()) {
    late = FramesIn(now - dueAt);
  } else if (state_ == State::Running && model_.Moving()) {
    late = scheduler_.FirstWaitingSample() - (model_.HeardAt(dueAt) + model_.TypicalDelay());
  }
  if (late > kHopelesslyLate) scheduler_.SkipWaiting(late - kHopelesslyLate);
}

// A run is placed no sooner than a buffer ahead of its first waiting entry's tick: a
// run begins a tick ahead of its first entry, but entries queued on a run that went
// on across a lost stream may lie seconds ahead, and placed on the first free sample
// they would sound that much early.
bool StreamFeeder::PlacementDue(MonotonicTime now) const {
  return TimeAt(scheduler_.FirstWaitingTick()) - now <= DurationOf(Buffer());
}

// The run is placed when its first entry is there and the stream runs, not when it
// begins: the thread may have written on in between, and a run placed before that
// would lose its start.
void StreamFeeder::PlaceRun() {
  Frames anchor = scheduler_.EarliestAnchor();
  if (WrittenFrames() == Frames(0)) {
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
    const MonotonicTime due = TimeAt(scheduler_.FirstWaitingTick());
    anchor = std::clamp(model_.HeardAt(due) + model_.TypicalDelay(), anchor, anchor + Buffer());
  }
  scheduler_.Anchor(anchor);
  placeBehind_ = false;
}

// The tune behind is placed with the clock model as it stands when the output comes
// near its place, not before: the model starts again after the hold-up and learns
// the stream anew in its first steps. One late by no more than drift is taken up by
// stays where its ticks put it.
void StreamFeeder::PlaceTuneBehind(MonotonicTime now) {
  if (!placeBehind_) return;
  if (!runAudible_ || !scheduler_.Anchored() || !scheduler_.Continuing()) {
    placeBehind_ = false;
    return;
  }
  if (!scheduler_.TuneBehindWaiting()) return;
  const MonotonicTime due = TimeAt(scheduler_.TuneBehindTick());
  Frames sample = scheduler_.EarliestAnchor();
  if (model_.Moving()) {
    sample = std::max(sample, model_.HeardAt(due) + model_.TypicalDelay());
    // A step writes up to a buffer, and renders a period ahead; the tune before it
    // may fall silent a little earlier.
    const Frames reach =
        Buffer() + Buffer() + Period() + RunScheduler::kMostSilenceBeforeTuneBehind;
    if (sample - scheduler_.NextSample() > reach) return;
  } else if (now < due) {
    return;
  }
  placeBehind_ = false;
  if (scheduler_.TuneBehindSample() - sample > kDriftDeadband) scheduler_.PlaceTuneBehind(sample);
}

// What the stream held during the hold-up is heard that much late, and what the
// model saw before it no longer says where the stream is. A tune behind whose first
// tick has come is placed at once, before more of the one sounding is rendered.
void StreamFeeder::HeldUp(MonotonicTime now) {
  model_.Reset();
  writtenAtStart_ = WrittenFrames();
  lastProgress_ = now;
  placeBehind_ = runAudible_ && scheduler_.Anchored();
  PlaceTuneBehind(now);
}

void StreamFeeder::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, MonotonicTime now) {
  lastActivity_ = now;
  if (!runAudible_) return;
  if (durationTicks > 0) {
    lastEntryEnd_ = std::max(lastEntryEnd_, TimeAt(startTick + durationTicks));
  }
  if (!runBegun_) {
    // Whether the run continues the timeline is told by its first entry, not by its
    // beginning: an entry of the run before that was still waiting then may have
    // been written since, and a run continuing behind it would begin too late.
    scheduler_.BeginRun(runFirstTick_);
    runBegun_ = true;
    scheduler_.BeginTune();
  } else if (now - lastSoundAt_ > kTuneGap) {
    scheduler_.BeginTune();
  }
  lastSoundAt_ = now;
  if (!scheduler_.Sound(startTick, durationTicks, hz)) EventsLost();
  // Entries of a run that went on across a lost stream may come to a device that was
  // opened, or paused, since.
  if (state_ == State::Ready || state_ == State::Paused) StartStream(now);
}

void StreamFeeder::Cut(Tick tick, MonotonicTime now) {
  lastActivity_ = now;
  if (runAudible_ && runBegun_) {
    scheduler_.Cut(tick);
    lastEntryEnd_ = std::min(lastEntryEnd_, std::max(TimeAt(tick), runFirstTickAt_));
  }
}

void StreamFeeder::EventsLost() {
  runAudible_ = false;
  scheduler_.Clear();
}

MonotonicTime StreamFeeder::Step(MonotonicTime now, bool ending) {
  awaitingRoom_ = false;
  if (state_ != State::Running) return kNeverTime;
  if (runAudible_ && !scheduler_.Anchored() && scheduler_.Waiting() && PlacementDue(now)) {
    PlaceRun();
  }
  PlaceTuneBehind(now);
  DeviceStatus status;
  const bool observed = ReadStatus(now, status);
  const Frames writtenBefore = WrittenFrames();
  recovered_ = false;
  Feed(now, observed ? status.availableFrames : kUnknownRoom);
  if (state_ != State::Running) return kNeverTime;
  // A status from before a recovery says nothing of the stream after it.
  if (observed && !recovered_) Observe(status, WrittenFrames() - writtenBefore);
  TakeUpDrift();
  const Nanoseconds stallLimit = everMoved_ ? kStallLimit : kStartStallLimit;
  if (now - lastProgress_ > stallLimit) {
    Lose();
    return kNeverTime;
  }
  PauseWhenIdle(now, ending);
  if (state_ != State::Running) return kNeverTime;
  return NextWake(now);
}

void StreamFeeder::Feed(MonotonicTime now, Frames knownRoom) {
  // At most a buffer's worth at a time, and never further ahead of real time than
  // the pacer allows: a device that never blocks (ALSA's null device) would
  // otherwise keep the thread busy for ever.
  int recoveries = 0;
  const Frames chunk = Period();
  for (Frames fed(0); fed < Buffer();) {
    const Frames available = knownRoom != kUnknownRoom ? knownRoom : device_.Available();
    knownRoom = kUnknownRoom;
    if (available < Frames(0)) {
      if (++recoveries > kMostRecoveries || !Recover(ErrorOf(available), now)) {
        return;
      }
      continue;
    }
    deviceRoom_ = available;
    const Frames room = std::min(available, pacer_.Room(now));
    // Room again after a hold-up; a stream recovered from an underrun starts again
    // instead, its model with it.
    if (room > Frames(0) && everMoved_ && !recovered_ && now - lastProgress_ > kHoldUp) {
      HeldUp(now);
    }
    if (bufferedFrames_ == Frames(0)) {
      if (room < chunk) return;
      const bool audible = !scheduler_.Idle();
      scheduler_.Render(buffer_);
      bufferedFrames_ = Frames(static_cast<std::int64_t>(buffer_.size()));
      if (audible) audibleEnd_ = scheduler_.NextSample();
    }
    if (room <= Frames(0)) return;
    const std::int64_t offset = static_cast<std::int64_t>(buffer_.size()) - bufferedFrames_.Count();
    const Frames result = device_.Write(buffer_.data() + offset, std::min(bufferedFrames_, room));
    if (result == FramesError(-EAGAIN)) {
      deviceRoom_ = Frames(0);
      return;
    }
    if (result < Frames(0)) {
      if (++recoveries > kMostRecoveries || !Recover(ErrorOf(result), now)) return;
      continue;
    }
    if (result == Frames(0)) return;
    const Frames written = result;
    bufferedFrames_ -= written;
    fed += written;
    pacer_.Wrote(written, now);
    deviceRoom_ = available - written;
    roomDue_ = MonotonicTime();
    lastProgress_ = now;
    // Neither account has room for another period: no need to ask the device.
    if (bufferedFrames_ == Frames(0) && std::min(deviceRoom_, pacer_.Room(now)) < chunk) return;
  }
}

// An underrun or a suspend is recovered; anything else means the device is gone.
// What was written stays on the timeline: the samples that follow are written where
// they were to go, so an underrun costs a moment of silence, never the rhythm.
bool StreamFeeder::Recover(int error, MonotonicTime now) {
  if ((error != -EPIPE && error != -ESTRPIPE) || device_.Recover(error) < 0) {
    Lose();
    return false;
  }
  model_.Reset();
  recovered_ = true;
  writtenAtStart_ = WrittenFrames();
  const Frames available = device_.Available();
  pacer_.Start(now, available < Frames(0) ? Frames(0) : Buffer() - available);
  roomDue_ = MonotonicTime();
  return true;
}

bool StreamFeeder::ReadStatus(MonotonicTime now, DeviceStatus& status) {
  if (model_.Settled() && now - lastObserved_ < kObserveInterval) return false;
  lastObserved_ = now;
  return device_.Status(status) >= 0 && status.running;
}

// The status was read before this step wrote `writtenSince`: the delay it gave is
// counted as it stands after the writing, as the stream's usual fill is what a run
// is placed behind.
void StreamFeeder::Observe(const DeviceStatus& status, Frames writtenSince) {
  // A stream its server holds back (a fresh PulseAudio holds a new one up to its next
  // two-second mark) takes nothing beyond what was queued when it started, whatever
  // its plugin says of the delay meanwhile: the pulse plugin's shrinks as if the
  // stream played. Only a stream that has taken more than a buffer since it started
  // has a position worth observing.
  if (WrittenFrames() - writtenAtStart_ <= Buffer()) return;
  const Frames delay =
      status.delayFrames > Frames(0) ? status.delayFrames + writtenSince : Frames(0);
  if (model_.Observe(status.time, WrittenFrames(), delay) && model_.Moving()) {
    everMoved_ = true;
    movedSinceOpen_ = true;
  }
}

void StreamFeeder::TakeUpDrift() {
  const double partsPerMillion = model_.RatePartsPerMillion();
  if (!runAudible_ || scheduler_.Idle() || partsPerMillion == 0.0) return;
  // A device that plays fast hears each sample early: the run's silences grow by the
  // rate's share of what has been played since the anchor.
  const double elapsed = static_cast<double>((WrittenFrames() - scheduler_.AnchorSample()).Count());
  const Frames wanted(std::llround(elapsed * partsPerMillion * 1e-6));
  const Frames planned = scheduler_.AppliedAdjustment() + scheduler_.PendingAdjustment();
  if (Frames(std::abs((wanted - planned).Count())) > kDriftDeadband) {
    scheduler_.AdjustAnchor(wanted - planned);
  }
}

void StreamFeeder::PauseWhenIdle(MonotonicTime now, bool ending) {
  // While something is to sound, the idle time has not begun; nor while a new
  // stream has not been seen moving (up to the longest start stall), so that the
  // server's hold of a new stream is over before anything is to sound; nor at the end.
  const bool warming = !everMoved_ && now - streamStartedAt_ < kStartStallLimit;
  if (!scheduler_.Idle() || warming || ending) {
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

// The engine sleeps until the next period fits by both the device's account and the
// clock's, so it wakes about once per period. When that time came and the device
// still had no room (a sound server's plugin counts its room in steps, as the server
// asks for more), it waits for the device to say it has room, at most a period. The
// device is asked only then: through a plugin it says "ready" far more often than
// once a period. A device that signals each step of its room is waited for at once
// while it has none, the time then only a bound, a period beyond the reckoned one.
MonotonicTime StreamFeeder::NextWake(MonotonicTime now) {
  awaitingRoom_ = roomDue_ != MonotonicTime() && now >= roomDue_;
  if (awaitingRoom_) return now + DurationOf(Period());
  roomDue_ = pacer_.WakeTime(now, deviceRoom_, Period());
  if (device_.SignalsEachRoom() && deviceRoom_ < Period()) {
    awaitingRoom_ = true;
    return roomDue_ + DurationOf(Period());
  }
  return roomDue_;
}

}  // namespace klaviatura

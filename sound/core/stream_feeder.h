// The speaker engine's second job: the stream, once there is a device. It keeps the
// speaker's runs on one timeline of samples, places each run, writes what is due,
// takes up the device clock's drift, pauses the stream when idle, and gives the
// stream up when it stops taking samples. Its runs go on while there is no device:
// their entries wait, in ticks, for the next one. It reads no clock and never
// sleeps; every call into the device goes through AudioDevice.
//
// The rules:
// - The stream is started as soon as a device is opened, silent: a sound server that
//   holds a new stream back (a fresh PulseAudio does, up to its next two-second
//   mark) does so before there is anything to play.
// - A run that begins with no device open keeps its entries in ticks and is placed
//   whole once a device opens, as a late start. So do the tunes queued behind the one
//   sounding when a stream is lost: only that one loses what it had left.
// - All that is written is one timeline of samples. A run is placed on it at the
//   sample that the device clock says is heard at the run's first tick, plus the
//   stream's usual delay, or on the first sample still free if that is later, and
//   never more than a buffer beyond that sample: the stream is kept full, so a
//   mapping that says more dates from before some trouble and would carry its delay
//   into every later run. While the stream has not been seen moving (a sound server
//   may hold a new stream back for a second or more, and says "delay 0" meanwhile),
//   the run goes on the first free sample: what is written waits in the stream as a
//   whole, so a late start is a one-off latency, never a change of rhythm. A run
//   that begins while the one before still has entries waiting continues its
//   timeline.
// - A stream that was seen moving and then took nothing for more than kHoldUp (a sink
//   suspended, a server stopped, for less than the stall limit) goes on where it was:
//   what it holds is heard that much late. The tune sounding then comes late; the
//   clock model starts again, and the tune behind it on its run (queued, or played
//   later while the run goes on) is placed afresh as it comes due: at the sample the
//   device clock says is heard at its first tick, plus the stream's usual delay, or
//   on the first free sample once its first tick has come while the clock is not yet
//   seen moving again. What of the tune before it would sound from there on goes, so
//   no offset from the trouble survives into the next tune.
// - Whenever the entries still to sound are more than kHopelesslyLate behind their
//   ticks (by the device clock, or, with no device, by the present time), the oldest
//   of them are skipped whole until the rest are within it; nothing kept is squeezed.
// - The device clock's drift is a fitted rate, taken up in silences half a
//   millisecond at a time once it adds up to more than kDriftDeadband samples.
// - The stream is paused when nothing has happened for kIdleLinger and nothing is
//   to sound; BeginRun, Sound and Cut each count as something happening. A new
//   stream is not paused before it was seen moving (for kStartStallLimit at most),
//   nor at the end.
// - The device's status is read at most once a step, before anything is written
//   (through a sound server's plugin a write wakes the library's own thread, and a
//   status read just after it waits for that thread), and, once the clock model has
//   settled, at most once per kObserveInterval: each read costs the sound library
//   locks and system calls, and the model needs only a few points a second.
// - A stream that takes nothing for kStallLimit (kStartStallLimit before it was ever
//   seen moving) is given up, as one whose every call fails is: the feeder then says
//   it lost the device, and no longer touches it.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "sound/core/audio_device.h"
#include "sound/core/device_clock_model.h"
#include "sound/core/run_scheduler.h"
#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"
#include "sound/core/volume.h"
#include "sound/core/write_pacer.h"

namespace klaviatura {

class StreamFeeder {
 public:
  static constexpr Nanoseconds kIdleLinger = std::chrono::milliseconds(150);
  static constexpr Nanoseconds kStallLimit = std::chrono::seconds(1);
  static constexpr Nanoseconds kStartStallLimit = std::chrono::seconds(4);
  static constexpr Frames kDriftDeadband{kSampleRate * 2 / 1000};
  // Entries further behind their ticks than this are skipped whole. More than a
  // fresh PulseAudio's hold of a new stream (up to its next two-second mark) with the
  // stream's delay on top: tunes played during that hold (the intro, and the
  // farewell typed ahead behind it) come late but whole.
  static constexpr Frames kHopelesslyLate{5 * kSampleRate / 2};
  // Silence ahead of the first run on a new stream.
  static constexpr Frames kNewStreamLead{kSampleRate * 10 / 1000};
  // Entries handed in this long after the one before belong to a tune of their own:
  // a tune's entries come in one go, and a tune played behind another comes at the
  // earliest as that one's last note is about to begin.
  static constexpr Nanoseconds kTuneGap = std::chrono::milliseconds(10);
  // A moving stream that takes nothing for longer than this was held up: longer than
  // a cycle of a sound server's graph (PipeWire's largest by default is 2048 frames,
  // 43 ms).
  static constexpr Nanoseconds kHoldUp = std::chrono::milliseconds(50);
  // How often the device's status is read once the clock model has settled.
  static constexpr Nanoseconds kObserveInterval = std::chrono::milliseconds(50);
  // Underruns recovered in one go before the stream is given up as broken.
  static constexpr int kMostRecoveries = 3;
  static constexpr Frames kUnknownRoom{-1};

  enum class State { NoDevice, Ready, Running, Paused };

  StreamFeeder(AudioDevice& device, Volume volume);

  // A device was opened: the timeline starts again on it, and the stream at once.
  void Opened(MonotonicTime now);

  // The speaker's events, with the time they are handled at. `firstTickAt` is the
  // monotonic time of the run's first tick.
  void BeginRun(Tick firstTick, MonotonicTime firstTickAt, MonotonicTime now);
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, MonotonicTime now);
  void Cut(Tick tick, MonotonicTime now);
  // Events were dropped on the way: what is queued no longer adds up to the tune.
  void EventsLost();

  // Skips what is hopelessly late, with or without a device.
  void SkipHopelesslyLate(MonotonicTime now);
  // Whether a device is wanted: a run has entries waiting to sound, or is still
  // sounding by its ticks after the stream was lost in it (the program may queue more
  // behind it on its run, and a stream opened now has its server's hold of a new
  // stream over before they are due).
  bool DeviceWanted(MonotonicTime now) const;
  // Does what is due on a running stream at `now` (`ending`: the program ends, and
  // the stream is not paused); returns when it wants the next step. When the stream
  // was given up, TakeLoss() says so once.
  MonotonicTime Step(MonotonicTime now, bool ending);
  // Whether the device was given up since the last ask; it is no longer touched.
  bool TakeLoss();
  // The end: the device goes, and nothing more is to sound.
  void Finish();

  // Whether nothing is to sound, or nothing waits to be written.
  bool NothingWaits() const { return !runAudible_ || !scheduler_.Waiting(); }
  // Whether what was written and what the timeline still holds has been heard, or
  // cannot be any more; `lingered`: the end has let it sound for its least time.
  bool Heard(bool lingered);

  // As in SpeakerEngine::AwaitingRoom.
  bool AwaitingRoom() const { return awaitingRoom_ && state_ == State::Running; }
  State CurrentState() const { return state_; }
  // The monotonic time of the end of the last entry handed in, as its tick says.
  MonotonicTime LastEntryEnd() const { return lastEntryEnd_; }
  // Frames written since the device was opened.
  Frames WrittenFrames() const { return scheduler_.NextSample() - bufferedFrames_; }
  const DeviceClockModel& Model() const { return model_; }

 private:
  Frames Period() const { return device_.PeriodFrames(); }
  Frames Buffer() const { return device_.BufferFrames(); }
  // The monotonic time of `tick`, by the latest run's first tick.
  MonotonicTime TimeAt(Tick tick) const;
  // Whether the waiting run's first entry is near enough to be placed.
  bool PlacementDue(MonotonicTime now) const;
  void PlaceRun();
  // After a hold-up: places the tune behind the one sounding afresh when it comes due.
  void PlaceTuneBehind(MonotonicTime now);
  void HeldUp(MonotonicTime now);
  void Lose();
  void StartStream(MonotonicTime now);
  // `knownRoom` is the device's room as a status read in this step gave it, or
  // kUnknownRoom.
  void Feed(MonotonicTime now, Frames knownRoom);
  bool Recover(int error, MonotonicTime now);
  // Reads the status when one is due; whether it was read from a running stream.
  bool ReadStatus(MonotonicTime now, DeviceStatus& status);
  void Observe(const DeviceStatus& status, Frames writtenSince);
  void TakeUpDrift();
  void PauseWhenIdle(MonotonicTime now, bool ending);
  MonotonicTime NextWake(MonotonicTime now);

  AudioDevice& device_;
  double amplitude_;
  State state_ = State::NoDevice;
  bool lost_ = false;

  RunScheduler scheduler_;
  DeviceClockModel model_;
  WritePacer pacer_;
  std::vector<std::int16_t> buffer_;
  // Rendered frames at the end of `buffer_` that the stream has not taken yet.
  Frames bufferedFrames_;
  // The device's room as last seen, less what was written since.
  Frames deviceRoom_;
  // When the last step expected a period to fit; the clock's epoch once something
  // was written.
  MonotonicTime roomDue_;
  bool awaitingRoom_ = false;

  bool runAudible_ = false;
  // Whether the scheduler knows of the present run: it is told with the first entry.
  bool runBegun_ = false;
  Tick runFirstTick_ = 0;
  MonotonicTime runFirstTickAt_;
  // When the last entry was handed in.
  MonotonicTime lastSoundAt_;
  MonotonicTime lastActivity_;
  MonotonicTime lastProgress_;
  bool everMoved_ = false;
  // When the status was last read.
  MonotonicTime lastObserved_;
  // Whether this step recovered the stream from an underrun.
  bool recovered_ = false;
  // When the stream was last started, and what had been written by then.
  MonotonicTime streamStartedAt_;
  Frames writtenAtStart_;
  // The frame after the last one rendered while something was to sound.
  Frames audibleEnd_;
  MonotonicTime lastEntryEnd_;
  // Whether the stream was seen moving since the device opened.
  bool movedSinceOpen_ = false;
  // Whether the stream was held up in the present run, and the tune behind the one
  // sounding is still to be placed afresh.
  bool placeBehind_ = false;
};

}  // namespace klaviatura

// Everything the audio thread decides, as a state machine stepped with the present
// time: when to open the device and how soon to try again, what to write, where a run
// is placed on the device's timeline, how the device clock's drift is taken up, when
// the stream is paused, and when a device that stopped taking samples is given up.
// It reads no clock and never sleeps: the thread that owns it hands it the speaker's
// events and the time, does what it returns (sleep until the next step) and nothing
// else. Every call into the device goes through AudioDevice, so the whole of it runs
// against a simulated device in virtual time.
//
// The rules:
// - The device is opened and closed by a DeviceWorker, never on the engine's own
//   thread: either call may block for ever inside a sound server's library. The open
//   is asked for when the engine is made, and the stream is started at once, silent:
//   a sound server that holds a new stream back (a fresh PulseAudio does, up to its
//   next two-second mark) does so before there is anything to play. An
//   open that has not come back within kOpenWait is abandoned to the worker, and the
//   engine goes on as without a device. Without one, or after losing one, it asks
//   again while a run waits to sound, at most as often as a growing back-off allows,
//   and only once the worker is back: against a frozen server one worker waits,
//   never one per attempt.
// - Meanwhile the engine goes on taking the speaker's events: a run that begins with
//   no device open keeps its entries in ticks and is placed whole once a device
//   opens, as a late start.
// - All that is written is one timeline of samples. A run is placed on it at the
//   sample that the device clock says is heard at the run's first tick, plus the
//   stream's usual delay, or on the first sample still free if that is later, and
//   never more than a buffer beyond that sample: the stream is kept full, so a
//   mapping that says more dates from before some trouble and would carry its delay
//   into every later run. While the
//   stream has not been seen moving (a sound server may hold a new stream back for a
//   second or more, and says "delay 0" meanwhile), the run goes on the first free
//   sample: what is written waits in the stream as a whole, so a late start is a
//   one-off latency, never a change of rhythm. A run that begins while the one before
//   still has entries waiting continues its timeline.
// - Whenever the entries still to sound are more than kHopelesslyLate behind their
//   ticks (by the device clock, or, with no device, by the present time), the oldest
//   of them are skipped whole until the rest are within it; nothing kept is squeezed.
// - The device clock's drift is a fitted rate, taken up in silences half a
//   millisecond at a time once it adds up to more than kDriftDeadband samples.
// - The stream is paused when nothing has happened for kIdleLinger and nothing is
//   to sound; BeginRun, Sound and Cut each count as something happening. A new
//   stream is not paused before it was seen moving (for kStartStallLimit at most).
// - At the end (End), what was written and what the timeline still holds is let be
//   heard, kEndGrace past the last entry's end at most; the device is then closed,
//   waited for kCloseWait at most. The deadlines are the engine's, so the tests'
//   virtual time runs through them as the program does.
// - The device's status is read at most once a step, before anything is written
//   (through a sound server's plugin a write wakes the library's own thread, and a
//   status read just after it waits for that thread), and, once the clock model has
//   settled, at most once per kObserveInterval: each read costs the sound library
//   locks and system calls, and the model needs only a few points a second.
// - A stream that takes nothing for kStallLimit (kStartStallLimit before it was ever
//   seen moving) is given up, as one whose every call fails is.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "sound/core/audio_device.h"
#include "sound/core/device_clock_model.h"
#include "sound/core/run_scheduler.h"
#include "sound/core/tick_clock.h"
#include "sound/core/volume.h"
#include "sound/core/write_pacer.h"

namespace klaviatura {

class SpeakerEngine {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  static constexpr std::int64_t kFirstBackOff = 500'000'000;
  static constexpr std::int64_t kLongestBackOff = 8'000'000'000;
  static constexpr std::int64_t kIdleLinger = 150'000'000;
  static constexpr std::int64_t kStallLimit = 1'000'000'000;
  static constexpr std::int64_t kStartStallLimit = 4'000'000'000;
  static constexpr std::int64_t kDriftDeadband = kSampleRate * 2 / 1000;
  // The longest the engine waits for an open before it leaves it to the worker.
  static constexpr std::int64_t kOpenWait = 2'000'000'000;
  // Entries further behind their ticks than this, in samples, are skipped whole. More
  // than a fresh PulseAudio's hold of a new stream (up to its next two-second mark)
  // with the stream's delay on top: tunes played during that hold (the intro, and the
  // farewell typed ahead behind it) come late but whole.
  static constexpr std::int64_t kHopelesslyLate = 5 * kSampleRate / 2;
  // Silence ahead of the first run on a new stream.
  static constexpr std::int64_t kNewStreamLead = kSampleRate * 10 / 1000;
  // How often the device's status is read once the clock model has settled.
  static constexpr std::int64_t kObserveInterval = 50'000'000;
  // Underruns recovered in one go before the stream is given up as broken.
  static constexpr int kMostRecoveries = 3;
  // The longest the end waits for the sound past the last entry's end by its tick.
  static constexpr std::int64_t kEndGrace = 3'000'000'000;
  // The end lets what was written be heard at least this long.
  static constexpr std::int64_t kEndLinger = 60'000'000;
  // How often the end looks whether the sound has been heard.
  static constexpr std::int64_t kEndLook = 5'000'000;
  // The longest the end waits for the device to close.
  static constexpr std::int64_t kCloseWait = 30'000'000;

  enum class State { Closed, Opening, Ready, Running, Paused };
  static constexpr std::int64_t kUnknownRoom = -1;

  // Asks `worker` to open `device` at `now`.
  SpeakerEngine(AudioDevice& device, DeviceWorker& worker, Volume volume, std::int64_t now);

  // The speaker's events, with the time they are handled at. `firstTickNanoseconds`
  // is the monotonic time of the run's first tick.
  void BeginRun(Tick firstTick, std::int64_t firstTickNanoseconds, std::int64_t now);
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, std::int64_t now);
  void Cut(Tick tick, std::int64_t now);
  // Events were dropped on the way: what is queued no longer adds up to the tune.
  void EventsLost();

  // Does what is due at `now`; returns when it wants the next step (kNever when only
  // an event can bring work).
  std::int64_t Step(std::int64_t now);

  // Whether the last step found the device without the room it was due to have: the
  // thread then also wakes when the device says it has room. Never once the device
  // went back to the worker (lost, or closed at the end, in the very step that found
  // it short of room): the worker's thread may be closing it, and a sound server's
  // plugin frees what a poll of its descriptors would still use.
  bool AwaitingRoom() const { return awaitingRoom_ && state_ == State::Running; }

  // The program ends (its last word, StopTunes' cut as a rule, was handed in before):
  // the engine goes on until what was written and what its timeline still holds has
  // been heard, or cannot be, or kEndGrace has passed since the last entry's end by
  // its tick (at least kEndLinger from now); then it hands the device to the worker
  // to be closed and waits for that at most kCloseWait. No open is asked for meanwhile.
  void End(std::int64_t now);
  bool Ending() const { return ending_ != EndPhase::None; }
  // The ending is over: the thread may go.
  bool Ended() const { return ending_ == EndPhase::Over; }
  // The monotonic time of the end of the last entry handed in, as its tick says.
  std::int64_t LastEntryEnd() const { return lastEntryEnd_; }

  State CurrentState() const { return state_; }
  bool DeviceOpen() const { return state_ != State::Closed && state_ != State::Opening; }
  // Frames written since the device was opened.
  std::int64_t WrittenFrames() const { return scheduler_.NextSample() - bufferedFrames_; }
  const DeviceClockModel& Model() const { return model_; }

 private:
  void AskOpen(std::int64_t now);
  void AwaitOpen(std::int64_t now);
  void TakeOpened(std::int64_t now);
  std::int64_t OpenWhenWanted(std::int64_t now);
  void BackOff(std::int64_t now);
  void SkipHopelesslyLate(std::int64_t now);
  // The monotonic time of `tick`, by the latest run's first tick.
  std::int64_t NanosecondsAt(Tick tick) const;
  // Whether the waiting run's first entry is near enough to be placed.
  bool PlacementDue(std::int64_t now) const;
  void PlaceRun();
  void Lose(std::int64_t now);
  void StartStream(std::int64_t now);
  // `knownRoom` is the device's room as a status read in this step gave it, or
  // kUnknownRoom.
  void Feed(std::int64_t now, std::int64_t knownRoom);
  bool Recover(int error, std::int64_t now);
  // Reads the status when one is due; whether it was read from a running stream.
  bool ReadStatus(std::int64_t now, DeviceStatus& status);
  void Observe(const DeviceStatus& status, std::int64_t writtenSince);
  void TakeUpDrift();
  void PauseWhenIdle(std::int64_t now);
  std::int64_t NextWake(std::int64_t now);
  std::int64_t PeriodNanoseconds() const;
  std::int64_t StepPlaying(std::int64_t now);
  std::int64_t StepClosing(std::int64_t now);
  // Whether what is to sound has been heard, or cannot be any more.
  bool Heard(std::int64_t now);
  // The device goes back to the worker to be closed, and an open under way is
  // abandoned.
  void Finish();

  AudioDevice& device_;
  DeviceWorker& worker_;
  double amplitude_;
  State state_ = State::Closed;
  bool attempted_ = false;
  std::int64_t openAskedAt_ = 0;
  std::int64_t nextAttempt_ = 0;
  std::int64_t backOff_ = kFirstBackOff;

  RunScheduler scheduler_;
  DeviceClockModel model_;
  WritePacer pacer_;
  std::vector<std::int16_t> buffer_;
  // Rendered frames at the end of `buffer_` that the stream has not taken yet.
  std::int64_t bufferedFrames_ = 0;
  // The device's room as last seen, less what was written since.
  std::int64_t deviceRoom_ = 0;
  // When the last step expected a period to fit; 0 once something was written.
  std::int64_t roomDue_ = 0;
  bool awaitingRoom_ = false;

  bool runAudible_ = false;
  // Whether the scheduler knows of the present run: it is told with the first entry.
  bool runBegun_ = false;
  Tick runFirstTick_ = 0;
  std::int64_t runFirstTickNanoseconds_ = 0;
  std::int64_t lastActivity_ = 0;
  std::int64_t lastProgress_ = 0;
  bool everMoved_ = false;
  // When the status was last read.
  std::int64_t lastObserved_ = 0;
  // Whether this step recovered the stream from an underrun.
  bool recovered_ = false;
  // When the stream was last started, and what had been written by then.
  std::int64_t streamStartedAt_ = 0;
  std::int64_t writtenAtStart_ = 0;
  // The sample after the last one rendered while something was to sound.
  std::int64_t audibleEnd_ = 0;
  std::int64_t lastEntryEnd_ = 0;

  enum class EndPhase { None, Flushing, Closing, Over };
  EndPhase ending_ = EndPhase::None;
  std::int64_t endDeadline_ = 0;
  std::int64_t endedAt_ = 0;
  // Whether the stream was seen moving since the device opened.
  bool movedSinceOpen_ = false;
};

}  // namespace klaviatura

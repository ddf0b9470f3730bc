// Everything the audio thread decides, as a state machine stepped with the present
// time. It has two jobs, each a class of its own: having a device (DeviceSupervisor:
// when to open it, how soon to try again, when to close it) and feeding its stream
// (StreamFeeder: what to write, where a run is placed on the device's timeline, how
// the device clock's drift is taken up, when the stream is paused, and when a
// device that stopped taking samples is given up). The engine hands the speaker's
// events to the feeder, tells the supervisor when the feeder lost the device and the
// feeder when the supervisor opened one, and runs the program's end.
//
// A device is wanted while something is to sound, and from the loss of a stream
// until a device is open again: a stream given up in a server's trouble (a freeze, a
// restart) is opened anew as soon as the server lets it, not when the next tune
// comes. That tune then finds a stream that was started and seen moving, as every
// tune does that follows the program's start, and sounds at the usual delay, where a
// stream opened for it would cost it the open and a new stream's start.
//
// It reads no clock and never sleeps: the thread that owns it hands it the speaker's
// events and the time, does what it returns (sleep until the next step) and nothing
// else. Every call into the device goes through AudioDevice, so the whole of it runs
// against a simulated device in virtual time.
//
// At the end (End), what was written and what the timeline still holds is let be
// heard, kEndGrace past the last entry's end at most; the device is then closed,
// waited for kCloseWait at most. The deadlines are the engine's, so the tests'
// virtual time runs through them as the program does.
#pragma once

#include <chrono>

#include "sound/core/audio_device.h"
#include "sound/core/device_clock_model.h"
#include "sound/core/device_supervisor.h"
#include "sound/core/stream_feeder.h"
#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"
#include "sound/core/volume.h"

namespace klaviatura {

class SpeakerEngine {
 public:
  static constexpr MonotonicTime kNever = kNeverTime;
  // The longest the end waits for the sound past the last entry's end by its tick.
  static constexpr Nanoseconds kEndGrace = std::chrono::seconds(3);
  // The end lets what was written be heard at least this long.
  static constexpr Nanoseconds kEndLinger = std::chrono::milliseconds(60);
  // How often the end looks whether the sound has been heard.
  static constexpr Nanoseconds kEndLook = std::chrono::milliseconds(5);
  // The longest the end waits for the device to close.
  static constexpr Nanoseconds kCloseWait = std::chrono::milliseconds(30);

  enum class State { Closed, Opening, Ready, Running, Paused };

  // Asks `worker` to open `device` at `now`.
  SpeakerEngine(AudioDevice& device, DeviceWorker& worker, Volume volume, MonotonicTime now);

  // The speaker's events, with the time they are handled at. `firstTickAt` is the
  // monotonic time of the run's first tick.
  void BeginRun(Tick firstTick, MonotonicTime firstTickAt, MonotonicTime now);
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz, MonotonicTime now);
  void Cut(Tick tick, MonotonicTime now);
  // Events were dropped on the way: what is queued no longer adds up to the tune.
  void EventsLost() { feeder_.EventsLost(); }

  // Does what is due at `now`; returns when it wants the next step (kNever when only
  // an event can bring work).
  MonotonicTime Step(MonotonicTime now);

  // Whether the last step found the device without the room it was due to have: the
  // thread then also wakes when the device says it has room. Never once the device
  // went back to the worker (lost, or closed at the end, in the very step that found
  // it short of room): the worker's thread may be closing it, and a sound server's
  // plugin frees what a poll of its descriptors would still use.
  bool AwaitingRoom() const { return feeder_.AwaitingRoom(); }

  // The program ends (its last word, StopTunes' cut as a rule, was handed in before):
  // the engine goes on until what was written and what its timeline still holds has
  // been heard, or cannot be, or kEndGrace has passed since the last entry's end by
  // its tick (at least kEndLinger from now); then it hands the device to the worker
  // to be closed and waits for that at most kCloseWait. No open is asked for meanwhile.
  void End(MonotonicTime now);
  bool Ending() const { return ending_ != EndPhase::None; }
  // The ending is over: the thread may go.
  bool Ended() const { return ending_ == EndPhase::Over; }
  // The monotonic time of the end of the last entry handed in, as its tick says.
  MonotonicTime LastEntryEnd() const { return feeder_.LastEntryEnd(); }

  State CurrentState() const;
  bool DeviceOpen() const { return supervisor_.CurrentPhase() == DeviceSupervisor::Phase::Open; }
  // Frames written since the device was opened.
  Frames WrittenFrames() const { return feeder_.WrittenFrames(); }
  const DeviceClockModel& Model() const { return feeder_.Model(); }

 private:
  // Tells the supervisor when the feeder gave the device up.
  void TakeLoss(MonotonicTime now);
  MonotonicTime StepPlaying(MonotonicTime now);
  MonotonicTime StepClosing(MonotonicTime now);
  // Whether what is to sound has been heard, or cannot be any more.
  bool Heard(MonotonicTime now);

  StreamFeeder feeder_;
  DeviceSupervisor supervisor_;
  // A stream was lost and no device has been opened since.
  bool reopenWanted_ = false;

  enum class EndPhase { None, Flushing, Closing, Over };
  EndPhase ending_ = EndPhase::None;
  MonotonicTime endDeadline_;
  MonotonicTime endedAt_;
};

}  // namespace klaviatura

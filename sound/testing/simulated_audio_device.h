// An audio device in virtual time, for the speaker engine's tests: it takes samples
// at its own clock's rate from the moment its buffer first fills, keeps every sample
// written to it, and behaves, when its script says so, as the sound servers seen in
// the field do: a new stream held back for a while with "delay 0" reported meanwhile
// and after, a delay that settles for seconds after that, a delay that jitters, a clock that
// drifts, a server that freezes, one that disappears and comes back, and a device that cannot
// pause.
//
// Time is the test's: the device reads the instant through the reference it is given,
// so every call sees the present the test has moved to.
#pragma once

#include <cstdint>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/core/audio_device.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

// Instants are the test's virtual time, counted from the clock's epoch; kNeverTime
// leaves a trouble out.
struct SimulatedDeviceScript {
  Frames periodFrames{240};
  Frames bufferFrames{720};
  // How much faster than 48 kHz the device's clock runs.
  double partsPerMillion = 0.0;
  // From the stream's first start, nothing is taken for this long, while the status
  // says running with delay 0 and no room.
  Nanoseconds startStall{};
  // After the stall, the status still says delay 0 for this long.
  Nanoseconds zeroDelayFor{};
  // During the stall the status says a delay that shrinks as if the stream played
  // (the pulse plugin's reckoning while PulseAudio holds a new stream), instead of 0.
  bool stallDelayShrinks = false;
  // What the server holds beyond the stream's buffer.
  Frames serverLatencyFrames;
  // From the stall's end, the reported delay grows by this many frames, evenly over
  // settlingFor, while what is heard keeps its pace: a server's account of a new
  // stream settling.
  Frames settlingDelayFrames;
  Nanoseconds settlingFor{};
  // The stream moved to another sink: from movedAt on, the server holds
  // movedLatencyFrames beyond the stream's buffer instead of serverLatencyFrames.
  MonotonicTime movedAt = kNeverTime;
  Frames movedLatencyFrames;
  // The reported delay is off by up to this many frames, either way.
  Frames jitterFrames;
  // How long opening and preparing the stream takes, and closing it.
  Nanoseconds openTakes{};
  Nanoseconds closeTakes{};
  // A frozen server: nothing is taken, nothing changes, and an open or a close made
  // meanwhile comes back only once it is over (never, for a freeze until kNeverTime).
  MonotonicTime freezeFrom = kNeverTime;
  MonotonicTime freezeUntil = kNeverTime;
  // A server gone: every call fails, and so does opening.
  MonotonicTime goneFrom = kNeverTime;
  MonotonicTime goneUntil = kNeverTime;
  bool canPause = true;
  // A server that takes its samples in whole cycles of this many frames, as a
  // graph-driven one does: each cycle takes its frames at its first instant, the
  // first cycle as soon as the stream starts. 0 takes them sample by sample.
  Frames quantumFrames;
};

class SimulatedAudioDevice final : public AudioDevice {
 public:
  SimulatedAudioDevice(const MonotonicTime& now, SimulatedDeviceScript script)
      : now_(now), script_(script) {}

  int Open(ConfigReload reload) override;
  void Close() override;
  Frames PeriodFrames() const override { return script_.periodFrames; }
  Frames BufferFrames() const override { return script_.bufferFrames; }
  Frames Available() override;
  Frames Write(const std::int16_t* samples, Frames frames) override;
  int Recover(int error) override;
  int Pause() override;
  int Resume() override;
  int Status(DeviceStatus& status) override;
  // No descriptors: the test's waiter wakes the engine at NextRoomAt instead.
  int WakeDescriptors(pollfd* descriptors, int capacity) override;
  void TakeWake(pollfd* descriptors, int count) override;

  // Whose the device is: the engine's from its worker's report of an open until it
  // hands the device back to be closed. Every call of the engine's while it is not
  // (a call racing the close on the worker's thread, with a real sound library) is
  // counted.
  void HandTo(bool engine) { engineHolds_ = engine; }
  int CallsWhileAway() const { return callsWhileAway_; }

  // When an open (or a close) begun at `begun` comes back.
  MonotonicTime CallReturnsAt(MonotonicTime begun, bool opening) const;

  // Every sample written, over every opening, in order.
  const std::vector<std::int16_t>& Written() const { return written_; }
  // When the sample at `index` in Written() was taken for playing, as far as the
  // device's own account goes (its clock's rate aside); kNeverTime if never.
  MonotonicTime TakenAt(std::size_t index) const;
  // Where the device was in its samples at an instant: Written()[sample] was the
  // next to be heard at `time`.
  struct PlayPoint {
    MonotonicTime time;
    Frames sample;
  };
  // One point for every look at the device while it played, in order.
  const std::vector<PlayPoint>& Played() const { return played_; }
  int StatusReads() const { return statusReads_; }
  int Underruns() const { return underruns_; }
  int Pauses() const { return pauses_; }
  bool Running() const { return state_ == State::Running; }
  // When the device next makes room, as its poll descriptors would say: the next
  // cycle of a server that takes whole cycles; never for one that takes samples one
  // by one (its room grows all the time).
  MonotonicTime NextRoomAt() const;

 private:
  enum class State { Closed, Prepared, Running, Paused, Underrun };

  bool Gone() const;
  bool Frozen() const;
  bool Stalled() const;
  // Takes what the device has played since the last call.
  void Play();
  // Counts a call of the engine's made while the device is not its own.
  void EngineCall() {
    if (!engineHolds_) ++callsWhileAway_;
  }

  const MonotonicTime& now_;
  SimulatedDeviceScript script_;
  State state_ = State::Closed;
  std::int64_t queued_ = 0;
  bool everStarted_ = false;
  MonotonicTime stallEnd_{};
  MonotonicTime lastPlayed_{};
  // Playing time since the stream started, and the frames it took, for exact rates.
  Nanoseconds playTime_{};
  std::int64_t takenFrames_ = 0;
  // Marks the device's moments of starting to take samples: from the sample at
  // `index` in written_ on, at `time`.
  struct Start {
    std::size_t index;
    MonotonicTime time;
  };
  void Started(MonotonicTime time);

  std::vector<std::int16_t> written_;
  std::vector<Start> starts_;
  std::vector<PlayPoint> played_;
  int statusReads_ = 0;
  int underruns_ = 0;
  int pauses_ = 0;
  bool engineHolds_ = false;
  int callsWhileAway_ = 0;
};

}  // namespace klaviatura

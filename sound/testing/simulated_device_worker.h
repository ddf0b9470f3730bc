// The simulated device's worker, for the speaker engine's tests: it opens and closes
// the device in virtual time, each call coming back when the device's script says a
// call made then would (at once, after the script's opening time, or once a freeze is
// over), and counts how the engine used it.
#pragma once

#include "base/monotonic_time.h"
#include "sound/core/audio_device.h"
#include "sound/core/stream_time.h"
#include "sound/testing/simulated_audio_device.h"

namespace klaviatura {

class SimulatedDeviceWorker final : public DeviceWorker {
 public:
  static constexpr MonotonicTime kNever = kNeverTime;

  SimulatedDeviceWorker(const MonotonicTime& now, SimulatedAudioDevice& device)
      : now_(now), device_(device) {}

  void BeginOpen(ConfigReload reload) override;
  void BeginClose() override;
  void Abandon() override;
  Report Poll() override;

  // When the call under way comes back, as the worker's wake of the engine's thread
  // would say; kNever when none is under way or it never comes back.
  MonotonicTime NextReturnAt() const { return job_ == Job::None ? kNever : returnsAt_; }
  // Counts the calls begun, so that each return is told once.
  int CallsBegun() const { return callsBegun_; }
  int OpensBegun() const { return opensBegun_; }
  int Abandoned() const { return abandoned_; }
  // Calls made while a call was under way, or a close of a device the engine did not
  // hold: each would have meant a second thread stuck in the sound library, or a
  // device closed twice.
  int CallsOutOfTurn() const { return callsOutOfTurn_; }

 private:
  enum class Job { None, Open, Close };

  void Begin(Job job);

  const MonotonicTime& now_;
  SimulatedAudioDevice& device_;
  Job job_ = Job::None;
  MonotonicTime returnsAt_ = kNever;
  bool abandonedJob_ = false;
  Report last_ = Report::Idle;
  ConfigReload reload_ = ConfigReload::Keep;
  int callsBegun_ = 0;
  int opensBegun_ = 0;
  int abandoned_ = 0;
  int callsOutOfTurn_ = 0;
};

}  // namespace klaviatura

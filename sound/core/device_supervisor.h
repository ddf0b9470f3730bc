// The speaker engine's first job: having a device. It asks a DeviceWorker to open
// the device (never on the engine's own thread: an open or a close may block for ever
// inside a sound server's library), waits for the open at most kOpenWait and then
// abandons it to the worker, asks again after a loss or a failure no sooner than a
// growing back-off allows, and only once the worker is back: against a frozen server
// one worker waits, never one per attempt. It hands a lost device, and the device at
// the end, back to the worker to be closed.
//
// It reads no clock and never sleeps: the time is handed in.
#pragma once

#include <chrono>

#include "sound/core/audio_device.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

class DeviceSupervisor {
 public:
  static constexpr Nanoseconds kFirstBackOff = std::chrono::milliseconds(500);
  static constexpr Nanoseconds kLongestBackOff = std::chrono::seconds(8);
  // The longest the engine waits for an open before it leaves it to the worker.
  static constexpr Nanoseconds kOpenWait = std::chrono::seconds(2);

  enum class Phase { Closed, Opening, Open };

  // Asks `worker` to open the device at `now`.
  DeviceSupervisor(DeviceWorker& worker, MonotonicTime now);

  Phase CurrentPhase() const { return phase_; }
  // While Opening: looks whether the open came back. Returns true when the device was
  // opened by it (the phase is then Open); an open that failed, or that has not come
  // back within kOpenWait, leaves the device Closed and the next attempt backed off.
  bool Await(MonotonicTime now);
  // When the device is due to be awaited again while Opening.
  MonotonicTime OpenDeadline() const { return openAskedAt_ + kOpenWait; }
  // While Closed and a device is wanted: asks for an open when the back-off allows it
  // and the worker is back. Returns when to look again (kNeverTime when the worker's
  // return will wake the thread).
  MonotonicTime OpenWhenAllowed(MonotonicTime now);
  // A tune begins while Closed: the next attempt comes no later than kFirstBackOff
  // after the last one, however far the back-off grew while nothing was to sound, so
  // that a server that came back is heard from the next key on, not from the
  // back-off's next turn seconds later.
  void HurryForTune(MonotonicTime now);
  // The open device stopped working: the worker closes it, and the next open waits.
  void Lose(MonotonicTime now);
  // The end: an open under way is abandoned, an open device closed.
  void Finish();
  // Whether a call of the worker's (the close at the end, or an abandoned open) is
  // still under way.
  bool WorkerBusy() { return worker_.Poll() == DeviceWorker::Report::Busy; }

 private:
  void AskOpen(MonotonicTime now);
  void BackOff(MonotonicTime now);

  DeviceWorker& worker_;
  Phase phase_ = Phase::Closed;
  bool attempted_ = false;
  MonotonicTime openAskedAt_;
  MonotonicTime nextAttempt_;
  Nanoseconds backOff_ = kFirstBackOff;
};

}  // namespace klaviatura

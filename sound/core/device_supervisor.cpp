/*
 * Drives a device through Closed, Opening and Open. AskOpen starts an open and Await settles it;
 * failure, timeout or Lose leads back to Closed, where BackOff sets the time OpenWhenAllowed waits
 * for. Await, OpenWhenAllowed and Lose don't check phase_, so the caller must pick them by
 * CurrentPhase.
 */
#include "sound/core/device_supervisor.h"

#include <algorithm>

namespace klaviatura {

DeviceSupervisor::DeviceSupervisor(DeviceWorker& worker, MonotonicTime now) : worker_(worker) {
  AskOpen(now);
}

void DeviceSupervisor::AskOpen(MonotonicTime now) {
  // Only the first open keeps the configuration; each later one reloads it.
  const ConfigReload reload = attempted_ ? ConfigReload::Reload : ConfigReload::Keep;
  attempted_ = true;
  worker_.BeginOpen(reload);
  phase_ = Phase::Opening;
  openAskedAt_ = now;
}

bool DeviceSupervisor::Await(MonotonicTime now) {
  switch (worker_.Poll()) {
    case DeviceWorker::Report::Opened:
      backOff_ = kFirstBackOff;
      phase_ = Phase::Open;
      return true;
    case DeviceWorker::Report::Busy:
      if (now - openAskedAt_ < kOpenWait) return false;
      // Whatever the worker opens from now on, it closes itself.
      worker_.Abandon();
      break;
    case DeviceWorker::Report::Idle:
    case DeviceWorker::Report::Failed:
      break;
  }
  phase_ = Phase::Closed;
  BackOff(now);
  return false;
}

MonotonicTime DeviceSupervisor::OpenWhenAllowed(MonotonicTime now) {
  if (now < nextAttempt_) return nextAttempt_;
  // An abandoned open or a close not yet back: the worker's return wakes the thread.
  if (WorkerBusy()) return kNeverTime;
  AskOpen(now);
  return OpenDeadline();
}

void DeviceSupervisor::HurryForTune(MonotonicTime now) {
  if (phase_ != Phase::Closed) return;
  // The min can only bring the attempt forward. Asked at 10 s, closed at 10.1 s, hurried at 10.2
  // s: due at 10.5 s.
  nextAttempt_ = std::min(nextAttempt_, std::max(now, openAskedAt_ + kFirstBackOff));
}

void DeviceSupervisor::BackOff(MonotonicTime now) {
  // Uses the wait before doubling it, so failures in a row wait 0.5, 1, 2, 4, then 8 s.
  nextAttempt_ = now + backOff_;
  backOff_ = std::min(backOff_ * 2, kLongestBackOff);
}

void DeviceSupervisor::Lose(MonotonicTime now) {
  worker_.BeginClose();
  phase_ = Phase::Closed;
  BackOff(now);
}

void DeviceSupervisor::Finish() {
  if (phase_ == Phase::Opening) worker_.Abandon();
  if (phase_ == Phase::Open) worker_.BeginClose();
  phase_ = Phase::Closed;
}

}  // namespace klaviatura

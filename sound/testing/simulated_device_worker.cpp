/*
 * Stands in for a worker thread without one: beginning a call only notes the job and the instant
 * it comes back, and the device itself is opened or closed by the first Poll at or after that
 * instant.
 */
#include "sound/testing/simulated_device_worker.h"

namespace klaviatura {

void SimulatedDeviceWorker::Begin(Job job) {
  if (job_ != Job::None) ++callsOutOfTurn_;
  ++callsBegun_;
  job_ = job;
  abandonedJob_ = false;
  returnsAt_ = device_.CallReturnsAt(now_, job == Job::Open);
}

void SimulatedDeviceWorker::BeginOpen(ConfigReload reload) {
  ++opensBegun_;
  reload_ = reload;
  Begin(Job::Open);
}

void SimulatedDeviceWorker::BeginClose() {
  if (last_ != Report::Opened) ++callsOutOfTurn_;
  device_.HandTo(false);
  Begin(Job::Close);
}

void SimulatedDeviceWorker::Abandon() {
  if (job_ != Job::Open) ++callsOutOfTurn_;
  abandonedJob_ = true;
  ++abandoned_;
}

DeviceWorker::Report SimulatedDeviceWorker::Poll() {
  if (job_ == Job::None) return last_;
  if (now_ < returnsAt_) return Report::Busy;
  if (job_ == Job::Open) {
    const bool opened = device_.Open(reload_) == 0;
    if (opened && abandonedJob_) device_.Close();
    // An abandoned open ends as Idle even when it succeeded, so the device, closed again above,
    // does not pass to the engine.
    last_ = abandonedJob_ ? Report::Idle : (opened ? Report::Opened : Report::Failed);
    device_.HandTo(last_ == Report::Opened);
  } else {
    device_.Close();
    last_ = Report::Idle;
  }
  job_ = Job::None;
  return last_;
}

}  // namespace klaviatura

// A device's worker: each open and each close runs on a thread of its own, so that
// the audio thread never waits inside the sound library, where a frozen sound server
// or one without a session manager keeps a call for ever. Any AudioDevice: ALSA's, or
// a sound server's own client library.
//
// Contract:
// - One call at a time, as DeviceWorker says; the engine asks for the next only once
//   the last came back, so against a frozen server one thread waits, never one per
//   attempt.
// - Each thread is detached and holds its own share of the worker's state and of the
//   device, so a thread that is abandoned, or outlives the audio thread at the
//   program's end, never touches freed memory. An abandoned open closes what it
//   opened itself.
// - `wake` is called from the thread once its call came back, so that the audio
//   thread looks at the outcome.
#pragma once

#include <functional>
#include <memory>

#include "sound/core/audio_device.h"

namespace klaviatura {

class ThreadDeviceWorker final : public DeviceWorker {
 public:
  ThreadDeviceWorker(std::shared_ptr<AudioDevice> device, std::function<void()> wake);

  void BeginOpen(ConfigReload reload) override;
  void BeginClose() override;
  void Abandon() override;
  Report Poll() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace klaviatura

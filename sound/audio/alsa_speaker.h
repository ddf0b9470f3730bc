// The program's speaker: the player's entries sounded through ALSA (the device
// "default", or the one the environment variable AUDIODEV names) as the PC speaker's
// square wave, each tone change on the sample that its tick falls on.
//
// Contract:
// - BeginRun, Sound and Cut hand their event to the audio thread and return at once;
//   they never wait for the device, never fail and never change the player's timing.
// - The device is opened and closed on threads of AlsaDeviceWorker's, so neither
//   construction nor the audio thread ever waits for a sound server; the audio
//   thread writes nothing before the first run. What it decides (when to open and
//   how long to wait, where a run goes, drift, pausing, giving a device up and
//   trying again) is SpeakerEngine's; the thread only sleeps, hands over events and
//   the time, and calls the device.
// - Destruction lets what was written be heard for a moment, and waits for the audio
//   thread at most kExitWait in all: a device call that never returns (a frozen
//   sound server, one without a session manager) leaves its thread behind, and the
//   program ends without it.
// - `volume` scales the sound (sound/volume.h); 0 is silence with every timing kept.
// - Nothing is ever printed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "sound/audio/alsa_output.h"
#include "sound/speaker.h"
#include "sound/tick_clock.h"
#include "sound/volume.h"

namespace klaviatura {

struct AlsaSpeakerOptions {
  Volume volume;
  // For measurements of latency against cost; the program leaves it unset and
  // takes the session's layout.
  std::optional<PeriodLayout> layout;
};

class AlsaSpeaker final : public Speaker {
 public:
  static constexpr std::chrono::milliseconds kExitWait{100};

  explicit AlsaSpeaker(const TickClock& clock, Volume volume = {});
  AlsaSpeaker(const TickClock& clock, const AlsaSpeakerOptions& options);
  ~AlsaSpeaker() override;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void BeginRun(Tick firstTick) override;
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override;
  void Cut(Tick tick) override;

  // Whether the audio thread has a device open now; for tests and measurements.
  bool DeviceOpen() const;
  // The period and buffer the device granted, in frames (0 before it opened); for
  // measurements.
  std::int64_t PeriodFrames() const;
  std::int64_t BufferFrames() const;

  struct Shared;

 private:
  const TickClock& clock_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace klaviatura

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
// - `volumePercent` (0..100) scales the sound; 0 is silence with every timing kept.
// - Nothing is ever printed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "sound/audio/alsa_output.h"
#include "sound/audio/backend_choice.h"
#include "sound/audio/server_outputs.h"
#include "sound/speaker.h"
#include "sound/tick_clock.h"

namespace klaviatura {

struct AlsaSpeakerOptions {
  int volumePercent = 100;
  // For measurements of latency against cost; the program leaves it unset and
  // takes the session's layout.
  std::optional<PeriodLayout> layout;
  // Which stream the tunes go to: ALSA's device (`alsaDevice`, or the one AUDIODEV
  // names when empty), or a stream of the program's own on the sound server.
  SoundBackend backend = SoundBackend::Alsa;
  std::string alsaDevice;
  // The server stream's buffer and period, for measurements.
  std::optional<ServerStreamLayout> serverLayout;
};

class AlsaSpeaker final : public Speaker {
 public:
  static constexpr std::chrono::milliseconds kExitWait{100};

  explicit AlsaSpeaker(const TickClock& clock, int volumePercent = 100);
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

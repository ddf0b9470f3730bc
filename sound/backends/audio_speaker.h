// The program's speaker: the player's entries sounded through an audio device as the
// PC speaker's square wave, each tone change on the sample that its tick falls on.
// The device is ALSA's (the device "default", or the one the environment variable
// AUDIODEV names) unless the options make another.
//
// Contract:
// - BeginRun, Sound and Cut hand their event to the audio thread and return at once;
//   they never wait for the device, never fail and never change the player's timing.
// - The device is opened and closed on threads of a ThreadDeviceWorker's, so neither
//   construction nor the audio thread ever waits for a sound server. What the audio
//   thread decides (when to open and how long to wait, where a run goes, drift,
//   pausing, giving a device up and trying again, the end) is SpeakerEngine's; the
//   thread runs RunAudioLoop, which only sleeps, hands over events and the time, and
//   steps the engine.
// - Destruction lets what is still to sound be heard, up to SpeakerEngine::kEndGrace
//   past the last entry's end by its tick, and waits for the audio thread no longer
//   than that (at least kExitWait): a device call that never returns (a frozen sound
//   server, one without a session manager) leaves its thread behind, and the program
//   ends without it.
// - Construction throws std::system_error when no thread can be had, as std::thread
//   does; the program then runs with a silent speaker.
// - `volume` scales the sound (sound/core/volume.h); 0 is silence with every timing kept.
// - Nothing is ever printed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/monotonic_time.h"
#include "sound/backends/alsa_output.h"
#include "sound/core/audio_device.h"
#include "sound/core/speaker.h"
#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"
#include "sound/core/volume.h"

namespace klaviatura {

struct AudioSpeakerOptions {
  Volume volume;
  // For measurements of latency against cost; the program leaves it unset and
  // takes the session's layout.
  std::optional<PeriodLayout> layout;
  // Makes the device, on the audio thread, with the layout asked for (the session's
  // when none was); ALSA's when empty.
  std::function<std::shared_ptr<AudioDevice>(const PeriodLayout&)> makeDevice;
};

class AudioSpeaker final : public Speaker {
 public:
  static constexpr std::chrono::milliseconds kExitWait{100};

  explicit AudioSpeaker(const TickClock& clock, Volume volume = {});
  AudioSpeaker(const TickClock& clock, AudioSpeakerOptions options);
  ~AudioSpeaker() override;
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  void BeginRun(Tick firstTick) override;
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override;
  void Cut(Tick tick) override;

  // Whether the audio thread has a device open now; for tests and measurements.
  bool DeviceOpen() const;
  // The period and buffer the device granted, in frames (0 before it opened); for
  // measurements.
  Frames PeriodFrames() const;
  Frames BufferFrames() const;

  struct Shared;

 private:
  const TickClock& clock_;
  std::shared_ptr<Shared> shared_;
  // The monotonic time of the end of the last entry handed over, by its tick.
  MonotonicTime lastEntryEnd_{};
};

}  // namespace klaviatura

// The program's speaker: the player's entries sounded through ALSA (the device
// "default", or the one the environment variable AUDIODEV names) as the PC speaker's
// square wave, each tone change on the sample that its tick falls on.
//
// Contract:
// - BeginRun, Sound and Cut hand their event to the audio thread and return at once;
//   they never wait for the device, never fail and never change the player's timing.
// - The audio thread opens the device itself, so construction costs the program
//   nothing. Without a device, or after losing it (the audio server went away),
//   the sound is silent; the device is tried again when a run begins from idle, at
//   most as often as a growing back-off allows.
// - A run is anchored when it begins: its first tick is placed on the sample heard at
//   that tick's monotonic time (or the first sample that can still be changed, if that
//   is later); every later tick of the run follows by exact arithmetic. A slow drift
//   of the sound card's clock is taken up in silences only.
// - While a run plays, the audio thread wakes about once per period of the stream,
//   sleeping by the monotonic clock until the next period fits; a device that never
//   blocks is written no faster than real time. Soon after a run ends (150 ms with
//   nothing to play) the stream is paused, or stopped where it cannot pause, so that
//   the program costs nothing while the pupil types; the next run resumes it.
// - Destruction lets what was written before the player's last word (a StopTunes
//   cut) be heard, waiting at most 40 ms, then closes the device.
// - Nothing is ever printed.
#pragma once

#include <memory>

#include "sound/speaker.h"
#include "sound/tick_clock.h"

namespace klaviatura {

class AlsaSpeaker final : public Speaker {
 public:
  explicit AlsaSpeaker(const TickClock& clock);
  ~AlsaSpeaker() override;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void BeginRun(Tick firstTick) override;
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override;
  void Cut(Tick tick) override;

  // Whether the audio thread has a device open now; for tests and measurements.
  bool DeviceOpen() const;

 private:
  class AudioThread;
  const TickClock& clock_;
  std::unique_ptr<AudioThread> audio_;
};

}  // namespace klaviatura

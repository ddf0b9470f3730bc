// Which sound backend the speaker uses, chosen once at start. The choice itself is a
// pure function of what the session offers; SessionSoundSetting looks at the
// session (its environment and PipeWire's socket) without loading any sound
// library.
//
// The rules, first match wins:
// - KLAVIATURA_SOUND=pipewire|pulse|alsa|none forces that backend (ALSA's device is
//   then still the one AUDIODEV names, or "default"); any other value is ignored.
// - AUDIODEV=null: no sound at all, and no sound library loaded.
// - AUDIODEV set to anything else: that ALSA device.
// - PipeWire, when its socket takes a connection.
// - ALSA's "default" otherwise, also where a PulseAudio server answers: "default" is
//   then ALSA's pulse plugin, which keeps its stream between tunes, and after a
//   restart, a suspend or a freeze of the server the next tunes come as long after
//   their first tick as before it. The program's own PulseAudio stream is made anew
//   for every tune after a pause, and the server starts a new stream either at once
//   or at its sink's next block: its delay from one tune to the next differs by up
//   to 11 ms, so it is taken only when KLAVIATURA_SOUND=pulse asks for it.
#pragma once

#include <string>

namespace klaviatura {

enum class SoundBackend { PipeWire, Pulse, Alsa, None };

// What a server's socket said when it was tried.
enum class SocketAnswer { Absent, Refused, Accepted };

struct SoundSetting {
  // KLAVIATURA_SOUND and AUDIODEV; empty when unset.
  std::string forced;
  std::string alsaDevice;
  SocketAnswer pipeWire = SocketAnswer::Absent;
};

struct BackendChoice {
  SoundBackend backend = SoundBackend::Alsa;
  // The ALSA device, for the ALSA backend.
  std::string alsaDevice = "default";

  bool operator==(const BackendChoice&) const = default;
};

BackendChoice ChooseBackend(const SoundSetting& setting);

SoundSetting SessionSoundSetting();

}  // namespace klaviatura

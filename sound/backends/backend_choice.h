// Which sound backend the speaker uses, chosen once at start. The choice itself is a
// pure function of what the session offers; SessionSoundSetting looks at the
// session (its environment and the servers' sockets) without loading any sound
// library.
//
// The rules, first match wins:
// - KLAVIATURA_SOUND=pipewire|pulse|alsa|none forces that backend (ALSA's device is
//   then still the one AUDIODEV names, or "default"); any other value is ignored.
// - AUDIODEV=null: no sound at all, and no sound library loaded.
// - AUDIODEV set to anything else: that ALSA device.
// - PipeWire, when its socket takes a connection.
// - PulseAudio (a stream of the program's own), when its server's socket takes one:
//   the one PULSE_SERVER names, or "native" in PULSE_RUNTIME_PATH or else in
//   XDG_RUNTIME_DIR/pulse. A PULSE_SERVER that names no local socket (a server on
//   another machine) is left to the library to reach.
// - ALSA's "default" otherwise.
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
  SocketAnswer pulse = SocketAnswer::Absent;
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

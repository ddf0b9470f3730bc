/*
 * Picks the sound backend and the ALSA device name from the environment and from which local sound
 * servers answer. SessionSoundSetting gathers the facts: two variables and, where they leave the
 * choice open, trial connections to the PipeWire and PulseAudio sockets. ChooseBackend turns such
 * a setting into a choice without touching the system itself, so SessionSoundSetting can also call
 * it on a made-up setting. Each trial connection is closed at once; only its answer is kept.
 */
#include "sound/audio/backend_choice.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace klaviatura {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Whether a listening server is behind the socket at `path`. A frozen server still
// takes the connection (the kernel queues it), so this never waits.
SocketAnswer TrySocket(const std::string& path) {
  struct stat found {};
  if (path.empty() || stat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)) {
    return SocketAnswer::Absent;
  }
  sockaddr_un address{};
  // The path must fit with its terminating zero, which the copy below includes; a longer one would
  // be cut or overrun the field.
  if (path.size() >= sizeof address.sun_path) return SocketAnswer::Refused;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return SocketAnswer::Refused;
  const int result =
      connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is read before close, which may overwrite it. EAGAIN means the server's queue is full,
  // so something is listening there.
  const bool accepted = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(descriptor);
  return accepted ? SocketAnswer::Accepted : SocketAnswer::Refused;
}

SocketAnswer TryPipeWire() {
  std::string folder = Environment("PIPEWIRE_RUNTIME_DIR");
  if (folder.empty()) folder = Environment("XDG_RUNTIME_DIR");
  if (folder.empty()) return SocketAnswer::Absent;
  std::string remote = Environment("PIPEWIRE_REMOTE");
  if (remote.empty()) remote = "pipewire-0";
  return TrySocket(remote.front() == '/' ? remote : folder + "/" + remote);
}

// PULSE_SERVER is a list of servers; the first is the one tried here. A server that
// is not a local socket (tcp:, a host name) is left to libpulse to try.
SocketAnswer TryPulse() {
  std::string server = Environment("PULSE_SERVER");
  if (!server.empty()) {
    server = server.substr(0, server.find(' '));
    if (server.front() == '{') {
      // Drops a leading brace group: "{id}unix:/run/p" becomes "unix:/run/p". Without a closing
      // brace nothing is left, and the answer is Absent.
      const std::size_t end = server.find('}');
      server = end == std::string::npos ? std::string() : server.substr(end + 1);
    }
    if (server.rfind("unix:", 0) == 0) return TrySocket(server.substr(5));
    if (!server.empty() && server.front() == '/') return TrySocket(server);
    return server.empty() ? SocketAnswer::Absent : SocketAnswer::Accepted;
  }
  std::string folder = Environment("PULSE_RUNTIME_PATH");
  if (folder.empty()) {
    folder = Environment("XDG_RUNTIME_DIR");
    if (!folder.empty()) folder += "/pulse";
  }
  SocketAnswer answer = folder.empty() ? SocketAnswer::Absent : TrySocket(folder + "/native");
  // The system-wide server, where one runs.
  if (answer != SocketAnswer::Accepted) {
    // An Absent here does not replace a Refused from the user's own socket.
    const SocketAnswer system = TrySocket("/run/pulse/native");
    if (system != SocketAnswer::Absent) answer = system;
  }
  return answer;
}

}  // namespace

// The first match wins: forced backend, then ALSA device, then servers. An unknown forced value
// falls through to the later rules.
BackendChoice ChooseBackend(const SoundSetting& setting) {
  const std::string alsaDevice = setting.alsaDevice.empty() ? "default" : setting.alsaDevice;
  if (setting.forced == "pipewire") return {SoundBackend::PipeWire, alsaDevice};
  if (setting.forced == "pulse") return {SoundBackend::Pulse, alsaDevice};
  if (setting.forced == "alsa") return {SoundBackend::Alsa, alsaDevice};
  if (setting.forced == "none") return {SoundBackend::None, alsaDevice};
  if (setting.alsaDevice == "null") return {SoundBackend::None, alsaDevice};
  if (!setting.alsaDevice.empty()) return {SoundBackend::Alsa, alsaDevice};
  if (setting.pipeWire == SocketAnswer::Accepted) return {SoundBackend::PipeWire, alsaDevice};
  if (setting.pulse == SocketAnswer::Accepted) return {SoundBackend::Pulse, alsaDevice};
  return {SoundBackend::Alsa, alsaDevice};
}

SoundSetting SessionSoundSetting() {
  SoundSetting setting;
  setting.forced = Environment("KLAVIATURA_SOUND");
  setting.alsaDevice = Environment("AUDIODEV");
  // The sockets are tried only when the choice depends on them.
  SoundSetting withServer = setting;
  // PipeWire's answer is looked at before Pulse's, so if accepting it changes nothing, neither
  // answer matters. With AUDIODEV set to "hw:0", both choices are ALSA and no socket is touched.
  withServer.pipeWire = SocketAnswer::Accepted;
  if (ChooseBackend(withServer) == ChooseBackend(setting)) return setting;
  setting.pipeWire = TryPipeWire();
  if (setting.pipeWire != SocketAnswer::Accepted) setting.pulse = TryPulse();
  return setting;
}

}  // namespace klaviatura

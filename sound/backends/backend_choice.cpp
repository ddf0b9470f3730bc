/*
 * Chooses the sound backend from the environment and from which sound servers answer on their
 * sockets. SessionSoundSetting gathers the facts, and ChooseBackend turns them into a choice
 * without touching environment or sockets, so it can also be asked about a supposed answer.
 */
#include "sound/backends/backend_choice.h"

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

// Unset and empty variables both come back as an empty string, so the callers treat them alike.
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
  // The terminating zero must fit too: with Linux's 108-byte sun_path, a path of 107 characters
  // passes and one of 108 is refused.
  if (path.size() >= sizeof address.sun_path) return SocketAnswer::Refused;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return SocketAnswer::Refused;
  const int result =
      connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is read before close can change it. EAGAIN means a full queue, so a server is there; a
  // socket file left by a dead server gives ECONNREFUSED and counts as refused.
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
  // An absolute remote replaces the folder; otherwise /run/user/1000 with no remote named gives
  // /run/user/1000/pipewire-0.
  return TrySocket(remote.front() == '/' ? remote : folder + "/" + remote);
}

SocketAnswer TryPulseAudio() {
  std::string server = Environment("PULSE_SERVER");
  if (!server.empty()) {
    // The first of the servers named, without the machine it is meant for.
    server = server.substr(0, server.find_first_of(" \t"));
    // "{host}unix:/run/p tcp:other" has become "{host}unix:/run/p" here and leaves as
    // "unix:/run/p". An unclosed brace empties the name, which leads on to the default folders
    // below.
    if (server.front() == '{') {
      const std::size_t closed = server.find('}');
      server = closed == std::string::npos ? std::string() : server.substr(closed + 1);
    }
    if (server.rfind("unix:", 0) == 0) return TrySocket(server.substr(5));
    if (!server.empty() && server.front() == '/') return TrySocket(server);
    // Any other form, such as tcp:host, counts as accepted without being tried.
    if (!server.empty()) return SocketAnswer::Accepted;
  }
  std::string folder = Environment("PULSE_RUNTIME_PATH");
  if (folder.empty()) {
    folder = Environment("XDG_RUNTIME_DIR");
    if (folder.empty()) return SocketAnswer::Absent;
    // Only the general runtime folder gets the subfolder; PULSE_RUNTIME_PATH is taken as the
    // folder that holds the socket itself.
    folder += "/pulse";
  }
  return TrySocket(folder + "/native");
}

}  // namespace

BackendChoice ChooseBackend(const SoundSetting& setting) {
  const std::string alsaDevice = setting.alsaDevice.empty() ? "default" : setting.alsaDevice;
  // A forced backend wins over the device and the servers; an unknown value falls through to the
  // rules below.
  if (setting.forced == "pipewire") return {SoundBackend::PipeWire, alsaDevice};
  if (setting.forced == "pulse") return {SoundBackend::Pulse, alsaDevice};
  if (setting.forced == "alsa") return {SoundBackend::Alsa, alsaDevice};
  if (setting.forced == "none") return {SoundBackend::None, alsaDevice};
  // This must precede the next test, which would send "null" to ALSA. Both look at the setting's
  // own device, so the filled-in "default" doesn't count as a named one.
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
  // Each socket is tried only when the choice depends on it.
  SoundSetting withServer = setting;
  // One supposed answer is enough for both servers, since ChooseBackend reaches them past the same
  // earlier rules. With AUDIODEV=null the choice is None either way, so no socket is tried.
  withServer.pipeWire = SocketAnswer::Accepted;
  if (ChooseBackend(withServer) == ChooseBackend(setting)) return setting;
  setting.pipeWire = TryPipeWire();
  // PipeWire ranks before PulseAudio, so the second answer could no longer change the choice.
  if (setting.pipeWire == SocketAnswer::Accepted) return setting;
  setting.pulse = TryPulseAudio();
  return setting;
}

}  // namespace klaviatura

// A private PipeWire for the audio tests and benchmarks, as root and without a
// desktop: its own session bus, pipewire with a null sink "cap" (48 kHz mono),
// wireplumber as the session manager (left out on request, as on a machine where it
// is missing), and pipewire-pulse. The constructor points this process at it
// (XDG_RUNTIME_DIR, XDG_CONFIG_HOME, DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER) and
// chooses the route alsa-lib's "default" takes to it:
// - Route::Pulse: the pulse plugin to pipewire-pulse, as on Debian's desktop;
// - Route::Native: the pipewire ALSA plugin, through a private ALSA_CONFIG_PATH, so
//   that the machine's own default device stays as it is.
// Call it before anything opens an audio device. Every process is started, and
// stopped, by its own pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/audio/server_processes.h"

namespace klaviatura {

class PrivatePipeWireServer {
 public:
  enum class Route { Pulse, Native };
  enum class SessionManager { Run, None };

  // Whether the programs are installed, and, for the native route, the plugin.
  static bool Installed(Route route);

  explicit PrivatePipeWireServer(Route route);
  ~PrivatePipeWireServer();
  PrivatePipeWireServer(const PrivatePipeWireServer&) = delete;
  PrivatePipeWireServer& operator=(const PrivatePipeWireServer&) = delete;

  // Starts everything and returns once pipewire-pulse answers and, with a session
  // manager, the sink is there.
  bool Start(SessionManager manager = SessionManager::Run);

  // Stops one of the server's processes with SIGSTOP, as a frozen server; Thaw lets
  // it go on.
  enum class Process { PipeWire, PipeWirePulse };
  void Freeze(Process process);
  void Thaw(Process process);

  bool StartRecording() { return recorder_.Start(); }
  std::vector<std::int16_t> StopRecording() { return recorder_.Stop(); }
  const MonitorRecorder& Recorder() const { return recorder_; }

 private:
  ScratchFolder folder_{"klaviatura-pipewire"};
  pid_t bus_ = -1;
  pid_t pipewire_ = -1;
  pid_t manager_ = -1;
  pid_t pulse_ = -1;
  // PipeWire runs its whole graph in cycles as short as the smallest latency any of
  // its streams asks for, rounded down to a power of two. A recorder asking 5 ms made
  // them 256 frames (5.3 ms) whatever the program's stream asked, and every stream
  // whose thread is woken that much late misses its cycle (a busy or virtual machine
  // stalls even real-time threads for 3-15 ms now and then): 256 samples of silence
  // in the recording, or in what the program plays. Asking for far more than the
  // program's stream leaves the cycle to the program, as on a desktop where it plays
  // alone.
  static constexpr int kRecorderLatencyMilliseconds = 50;
  MonitorRecorder recorder_{folder_.Path(), kRecorderLatencyMilliseconds};
};

}  // namespace klaviatura

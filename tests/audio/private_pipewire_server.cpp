/*
 * Runs a PipeWire sound stack of the test's own in a scratch folder, with one null sink to play
 * into. The constructor writes the configuration and points this process's environment at the
 * folder, so it has to run before an ALSA or PulseAudio client connects. Start then launches the
 * bus, PipeWire, the session manager if wanted, and the PulseAudio front end, in that order. It
 * returns false at the first step that fails and leaves what it launched to the destructor. Freeze
 * and Thaw suspend and continue one of the processes.
 */
#include "tests/audio/private_pipewire_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace klaviatura {
namespace {

// Where tools/install-deps puts the pipewire ALSA plugin, taken out of its package
// without installing it (installing it would change every program's default device).
#ifndef KLAVIATURA_PIPEWIRE_ALSA_PLUGINS
#define KLAVIATURA_PIPEWIRE_ALSA_PLUGINS "/usr/local/lib/klaviatura-tests/pipewire-alsa"
#endif
const std::string kPluginFolder = KLAVIATURA_PIPEWIRE_ALSA_PLUGINS;

// The node name is what Start looks for in pactl's answer, so the two must change together.
const char* const kNullSink = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "cap"
      media.class = "Audio/Sink"
      audio.position = [ MONO ]
      audio.rate = 48000
      object.linger = true
      monitor.channel-volumes = true
    }
  }
]
)";

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
}

}  // namespace

bool PrivatePipeWireServer::Installed(Route route) {
  const bool programs = OnPath("pipewire") && OnPath("wireplumber") && OnPath("pipewire-pulse") &&
                        OnPath("dbus-daemon") && OnPath("parec") && OnPath("pactl");
  // The plugin file matters to the Native route alone; the Pulse route needs just the programs.
  if (route == Route::Pulse) return programs;
  return programs &&
         access((kPluginFolder + "/libasound_module_pcm_pipewire.so").c_str(), R_OK) == 0;
}

PrivatePipeWireServer::PrivatePipeWireServer(Route route) {
  const std::string& folder = folder_.Path();
  std::filesystem::create_directories(folder + "/config/pipewire/pipewire.conf.d");
  WriteFile(folder + "/config/pipewire/pipewire.conf.d/cap.conf", kNullSink);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + folder + "/pulse/native").c_str(), 1);
  if (route == Route::Native) {
    // A configuration of its own, not the machine's with additions: the machine's
    // conf.d files are loaded after everything else and would route "default" to
    // the pulse plugin again. "pulse" stays, for recorders.
    WriteFile(folder + "/asound.conf",
              "pcm_type.pipewire { lib \"" + kPluginFolder +
                  "/libasound_module_pcm_pipewire.so\" }\n"
                  "ctl_type.pipewire { lib \"" +
                  kPluginFolder +
                  "/libasound_module_ctl_pipewire.so\" }\n"
                  "pcm.!default { type pipewire playback_node \"-1\" capture_node \"-1\" }\n"
                  "ctl.!default { type pipewire }\n"
                  "pcm.pulse { type pulse }\n"
                  "ctl.pulse { type pulse }\n");
    setenv("ALSA_CONFIG_PATH", (folder + "/asound.conf").c_str(), 1);
  }
}

PrivatePipeWireServer::~PrivatePipeWireServer() {
  // Clients go before what they talk to: the recorder first, the bus last, the reverse of the
  // starting order.
  recorder_.Stop();
  StopProcess(pulse_, SIGTERM);
  StopProcess(manager_, SIGTERM);
  StopProcess(pipewire_, SIGTERM);
  StopProcess(bus_, SIGTERM);
  unsetenv("ALSA_CONFIG_PATH");
}

bool PrivatePipeWireServer::Start(SessionManager manager) {
  const std::string& folder = folder_.Path();
  bus_ = Spawn({"dbus-daemon", "--session", "--address=unix:path=" + folder + "/bus", "--nofork",
                "--nopidfile"});
  // A process just started may not be listening yet, so the next one waits up to ten seconds for
  // this socket to answer.
  if (bus_ <= 0 ||
      !WaitFor([&] { return SocketAnswers(folder + "/bus"); }, std::chrono::seconds(10))) {
    return false;
  }
  pipewire_ = Spawn({"pipewire"});
  if (pipewire_ <= 0 ||
      !WaitFor([&] { return SocketAnswers(folder + "/pipewire-0"); }, std::chrono::seconds(10))) {
    return false;
  }
  if (manager == SessionManager::Run) {
    // No socket is waited for here; the manager's readiness shows in the default sink checked at
    // the end.
    manager_ = Spawn({"wireplumber"});
    if (manager_ <= 0) return false;
  }
  pulse_ = Spawn({"pipewire-pulse"});
  if (pulse_ <= 0 ||
      !WaitFor([&] { return SocketAnswers(folder + "/pulse/native"); }, std::chrono::seconds(10))) {
    return false;
  }
  if (manager == SessionManager::None) return true;
  // The session manager has made the sink the default once pipewire-pulse says so.
  const std::string scratch = folder + "/info";
  return WaitFor(
      [&] {
        return OutputOf({"pactl", "info"}, scratch).find("Default Sink: cap") != std::string::npos;
      },
      std::chrono::seconds(10));
}

void PrivatePipeWireServer::Freeze(Process process) {
  const pid_t pid = process == Process::PipeWire ? pipewire_ : pulse_;
  // SIGSTOP leaves the process and its sockets in place, so clients meet a server that stops
  // answering, not a closed connection. The guard matters because kill with pid 0 would signal the
  // test's own process group.
  if (pid > 0) kill(pid, SIGSTOP);
}

void PrivatePipeWireServer::Thaw(Process process) {
  const pid_t pid = process == Process::PipeWire ? pipewire_ : pulse_;
  if (pid > 0) kill(pid, SIGCONT);
}

}  // namespace klaviatura

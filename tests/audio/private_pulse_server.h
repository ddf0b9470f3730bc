// A private PulseAudio server for the audio tests and benchmarks, needing no sound
// card: a null sink "cap" at 48 kHz mono, reached through a unix socket in a
// temporary folder. The constructor points PULSE_SERVER (and XDG_RUNTIME_DIR) of
// this process at it, so alsa-lib's pulse plugin routes "default" there; call it
// before anything opens an audio device.
//
// Beside the server may run a keeper stream (without one, a fresh sink holds a new
// stream back until its next 2-second mark) and a recorder of the sink's monitor.
// Every process is started, and stopped, by its own pid; the destructor stops what
// still runs and removes the folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/audio/server_processes.h"

namespace klaviatura {

enum class KeeperStream { Run, None };

class PrivatePulseServer {
 public:
  // Whether pulseaudio and its tools (pacat, parec, pactl) are installed.
  static bool Installed();

  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // Starts the server and returns once it answers and, with a keeper, once the
  // keeper's stream is connected (false if that does not happen within seconds).
  bool Start(KeeperStream keeper = KeeperStream::Run);
  // Kills the server at once, as a crash would, and stops the keeper and recorder.
  void Kill();
  // Stops the server with SIGSTOP, as a frozen server; Thaw lets it go on.
  void Freeze();
  void Thaw();
  // Suspends the sink, as a desktop's idle or device switch does, or resumes it.
  bool SuspendSink(bool suspended);

  // Returns once the recording has begun.
  bool StartRecording() { return recorder_.Start(); }
  // Stops the recorder and returns what it recorded, 48 kHz mono samples.
  std::vector<std::int16_t> StopRecording() { return recorder_.Stop(); }
  const MonitorRecorder& Recorder() const { return recorder_; }

  const std::string& SocketPath() const { return socketPath_; }
  // What another process needs in its environment to reach the server.
  std::vector<std::string> ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + folder_.Path(), "PULSE_SERVER=unix:" + socketPath_};
  }

 private:
  ScratchFolder folder_{"klaviatura-pulse"};
  std::string socketPath_;
  pid_t server_ = -1;
  pid_t keeper_ = -1;
  MonitorRecorder recorder_{folder_.Path()};
};

}  // namespace klaviatura

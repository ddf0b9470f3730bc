// A private PulseAudio server for the audio tests and the latency benchmark, needing
// no sound card: a null sink "cap" at 48 kHz mono, reached through a unix socket in a
// temporary folder. The constructor points PULSE_SERVER (and XDG_RUNTIME_DIR) of
// this process at it, so alsa-lib's pulse plugin routes "default" there; call it
// before anything opens an audio device.
//
// Beside the server run a keeper stream (without one, the first write of a new
// stream stalls for a second or two) and, when asked, a recorder of the sink's
// monitor. Every process is started, and stopped, by its own pid; the destructor
// stops what still runs and removes the folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace klaviatura {

class PrivatePulseServer {
 public:
  // Whether pulseaudio and its tools (pacat, parec, pactl) are installed.
  static bool Installed();

  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // Starts the server and the keeper, and returns once the keeper's stream is
  // connected (false if that does not happen within a few seconds).
  bool Start();
  // Kills the server at once, as a crash would, and stops the keeper and recorder.
  void Kill();

  // Returns once the recording has begun.
  bool StartRecording();
  // Stops the recorder and returns what it recorded, 48 kHz mono samples.
  std::vector<std::int16_t> StopRecording();

  const std::string& SocketPath() const { return socketPath_; }
  // What another process needs in its environment to reach the server.
  std::vector<std::string> ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + folder_, "PULSE_SERVER=unix:" + socketPath_};
  }

 private:
  static void Stop(pid_t& pid, int signal);

  std::string folder_;
  std::string socketPath_;
  std::string recordingPath_;
  pid_t server_ = -1;
  pid_t keeper_ = -1;
  pid_t recorder_ = -1;
};

}  // namespace klaviatura

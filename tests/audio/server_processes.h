// Starting and stopping the helper processes of the private sound servers: each is
// started by posix_spawn with this process's environment and stopped by its own pid.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klaviatura {

bool OnPath(const std::string& program);

// Starts `arguments` with standard input from /dev/null and standard output to
// `output` (or /dev/null); standard error always goes to /dev/null, since the
// servers' warnings about running as root are no concern of the tests. -1 on failure.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output = "/dev/null");

// Sends `signal` to `pid` and reaps it; sets `pid` to -1. Nothing for pid <= 0.
void StopProcess(pid_t& pid, int signal);

// Whether a unix socket at `path` takes a connection.
bool SocketAnswers(const std::string& path);

// Checks `condition` every few milliseconds until it holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Runs `arguments` to its end and returns what it wrote to standard output.
std::string OutputOf(const std::vector<std::string>& arguments, const std::string& scratchFile);

// A folder of its own under /tmp, removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The samples of a raw 16-bit recording file.
std::vector<std::int16_t> ReadSamples(const std::string& path);

}  // namespace klaviatura

namespace klaviatura {

// A recorder of the sink "cap"'s monitor through the pulse protocol (PulseAudio's, or
// pipewire-pulse's), to a file in `folder`, asking the server for
// `latencyMilliseconds` of latency.
class MonitorRecorder {
 public:
  explicit MonitorRecorder(std::string folder, int latencyMilliseconds = 5)
      : path_(std::move(folder) + "/recording.raw"), latencyMilliseconds_(latencyMilliseconds) {}
  ~MonitorRecorder() { StopProcess(pid_, SIGTERM); }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // Returns once the recording has begun (its first 50 ms have arrived).
  bool Start();
  // What has been recorded so far.
  std::vector<std::int16_t> Samples() const { return ReadSamples(path_); }
  // Stops the recorder and returns what it recorded, 48 kHz mono samples.
  std::vector<std::int16_t> Stop();

 private:
  std::string path_;
  int latencyMilliseconds_;
  pid_t pid_ = -1;
};

}  // namespace klaviatura

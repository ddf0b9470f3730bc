/*
 * Runs a PulseAudio daemon on a Unix socket inside a fresh temporary folder and keeps one silent
 * playback client attached to it. The constructor sets the folder and socket paths before it
 * spawns anything, because Spawn builds the children's environment from them. Environment gives
 * the same paths to a client once the socket has appeared, and the destructor ends the children
 * before it removes the folder.
 */
#include "bench/peer/private_audio_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace klaviatura {

PrivateAudioServer::PrivateAudioServer() {
  char folder[] = "/tmp/klaviatura-audio-XXXXXX";
  if (mkdtemp(folder) == nullptr || access("/usr/bin/pulseaudio", X_OK) != 0) return;
  folder_ = folder;
  socket_ = folder_ + "/pa.sock";
  server_ = Spawn({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "-L",
                   "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1", "-L",
                   "module-null-sink sink_name=cap rate=48000 channels=1 format=s16le"});
  // The daemon creates its socket some time after the fork, so this looks up to 100 times, 50 ms
  // apart: about 5 seconds before giving up.
  struct stat status {};
  for (int attempt = 0; attempt < 100 && stat(socket_.c_str(), &status) != 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  running_ = stat(socket_.c_str(), &status) == 0;
  if (!running_) return;
  keeper_ = Spawn({"/usr/bin/pacat", "--playback", "--raw", "--rate=48000", "--channels=1",
                   "--format=s16le", "--latency-msec=10", "/dev/zero"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

PrivateAudioServer::~PrivateAudioServer() {
  // The keeper ends before the server it plays to. A child that was not started or could not be
  // forked has pid -1, and kill(-1) would signal every process this user may signal.
  for (const pid_t pid : {keeper_, server_}) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    int ignored = 0;
    waitpid(pid, &ignored, 0);
  }
  if (!socket_.empty()) unlink(socket_.c_str());
  if (!folder_.empty()) {
    // The server leaves a few files of its own behind in its runtime folder.
    const std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
  }
}

std::vector<std::string> PrivateAudioServer::Environment() const {
  if (!running_) return {};
  return {"XDG_RUNTIME_DIR=" + folder_, "PULSE_SERVER=unix:" + socket_};
}

pid_t PrivateAudioServer::Spawn(const std::vector<std::string>& arguments) {
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_,
                                          "PULSE_SERVER=unix:" + socket_,
                                          "PATH=/usr/bin:/bin"};
  std::vector<char*> argv;
  std::vector<std::string> copy = arguments;
  for (auto& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails; _exit keeps the child from running the parent's exit handlers
    // or flushing its copied stdio buffers.
    _exit(127);
  }
  return pid;
}

}  // namespace klaviatura

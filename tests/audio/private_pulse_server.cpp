/*
 * Runs pulseaudio, and unless told otherwise a pacat playing zeros, as children that inherit the
 * environment set in the constructor. Start polls the socket before it spawns the keeper, which
 * needs a server to connect to. If Start fails, the destructor or Kill stops what was spawned.
 * Kill leaves both pids at -1, so Start may follow it.
 */
#include "tests/audio/private_pulse_server.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace klaviatura {

bool PrivatePulseServer::Installed() {
  return OnPath("pulseaudio") && OnPath("pacat") && OnPath("parec") && OnPath("pactl");
}

PrivatePulseServer::PrivatePulseServer() : socketPath_(folder_.Path() + "/pa.sock") {
  setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socketPath_).c_str(), 1);
}

PrivatePulseServer::~PrivatePulseServer() {
  // Clients go before their server; the folder, declared first, is destroyed last.
  recorder_.Stop();
  StopProcess(keeper_, SIGTERM);
  StopProcess(server_, SIGTERM);
}

bool PrivatePulseServer::Start(KeeperStream keeper) {
  std::error_code ignored;
  // A server ended by SIGKILL leaves its socket file behind.
  std::filesystem::remove(socketPath_, ignored);
  server_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-native-protocol-unix socket=" + socketPath_ + " auth-anonymous=1",
                   "-L", "module-null-sink sink_name=cap rate=48000 channels=1 format=s16le"});
  if (server_ <= 0) return false;
  if (!WaitFor([&] { return SocketAnswers(socketPath_); }, std::chrono::seconds(10))) return false;
  if (keeper == KeeperStream::None) return true;
  keeper_ = Spawn({"pacat", "--playback", "--latency-msec=10", "--raw", "--rate=48000",
                   "--channels=1", "--format=s16le", "/dev/zero"});
  if (keeper_ <= 0) return false;
  // Ready once the keeper's stream is connected.
  const std::string streams = folder_.Path() + "/sink-inputs";
  return WaitFor(
      [&] {
        // Empty output, whether no stream exists yet or pactl failed, just means another poll.
        return !OutputOf({"pactl", "list", "short", "sink-inputs"}, streams).empty();
      },
      std::chrono::seconds(10));
}

void PrivatePulseServer::Kill() {
  StopProcess(server_, SIGKILL);
  StopProcess(keeper_, SIGKILL);
  recorder_.Stop();
}

void PrivatePulseServer::Freeze() {
  // The guard matters: kill with pid -1 would signal every process this one may signal.
  if (server_ > 0) kill(server_, SIGSTOP);
}

void PrivatePulseServer::Thaw() {
  if (server_ > 0) kill(server_, SIGCONT);
}

bool PrivatePulseServer::SuspendSink(bool suspended) {
  const std::string said = folder_.Path() + "/suspend";
  OutputOf({"pactl", "suspend-sink", "cap", suspended ? "1" : "0"}, said);
  return true;
}

}  // namespace klaviatura

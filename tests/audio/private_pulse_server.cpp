#include "tests/audio/private_pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace klaviatura {
namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts `arguments` with standard input from /dev/null and standard output to
// `output` (or /dev/null); standard error always goes to /dev/null, since the
// server's warnings about running as root are no concern of the tests.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool Answers(const std::string& socketPath) {
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(descriptor);
  return connected;
}

const std::vector<std::string> kStreamFormat = {"--raw", "--rate=48000", "--channels=1", "--format=s16le"};

}  // namespace

bool PrivatePulseServer::Installed() {
  return OnPath("pulseaudio") && OnPath("pacat") && OnPath("parec") && OnPath("pactl");
}

PrivatePulseServer::PrivatePulseServer() {
  char pattern[] = "/tmp/klaviatura-pulse-XXXXXX";
  const char* made = mkdtemp(pattern);
  folder_ = made != nullptr ? made : "/tmp";
  socketPath_ = folder_ + "/pa.sock";
  recordingPath_ = folder_ + "/recording.raw";
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socketPath_).c_str(), 1);
}

PrivatePulseServer::~PrivatePulseServer() {
  Stop(recorder_, SIGTERM);
  Stop(keeper_, SIGTERM);
  Stop(server_, SIGTERM);
  std::error_code ignored;
  if (folder_ != "/tmp") std::filesystem::remove_all(folder_, ignored);
}

void PrivatePulseServer::Stop(pid_t& pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool PrivatePulseServer::Start() {
  std::error_code ignored;
  std::filesystem::remove(socketPath_, ignored);
  server_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-native-protocol-unix socket=" + socketPath_ + " auth-anonymous=1",
                   "-L", "module-null-sink sink_name=cap rate=48000 channels=1 format=s16le"});
  if (server_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Answers(socketPath_)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> keeper = {"pacat", "--playback", "--latency-msec=10"};
  keeper.insert(keeper.end(), kStreamFormat.begin(), kStreamFormat.end());
  keeper.push_back("/dev/zero");
  keeper_ = Spawn(keeper);
  if (keeper_ <= 0) return false;
  // Ready once the keeper's stream is connected.
  const std::string streams = folder_ + "/sink-inputs";
  for (;;) {
    pid_t lister = Spawn({"pactl", "list", "short", "sink-inputs"}, streams);
    if (lister <= 0) return false;
    waitpid(lister, nullptr, 0);
    std::error_code error;
    if (std::filesystem::file_size(streams, error) > 0 && !error) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void PrivatePulseServer::Kill() {
  Stop(server_, SIGKILL);
  Stop(keeper_, SIGKILL);
  Stop(recorder_, SIGKILL);
}

bool PrivatePulseServer::StartRecording() {
  std::vector<std::string> recorder = {"parec", "-d", "cap.monitor", "--latency-msec=5"};
  recorder.insert(recorder.end(), kStreamFormat.begin(), kStreamFormat.end());
  recorder_ = Spawn(recorder, recordingPath_);
  if (recorder_ <= 0) return false;
  // A new stream may take a while to get going: wait for the first 50 ms of sound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code error;
  while (std::filesystem::file_size(recordingPath_, error) < 4800 || error) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::int16_t> PrivatePulseServer::StopRecording() {
  Stop(recorder_, SIGTERM);
  std::ifstream file(recordingPath_, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace klaviatura

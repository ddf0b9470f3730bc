/*
 * Process, socket and file helpers on which the private sound servers and the recorder are built.
 * Spawn returns a pid that its caller must reap, through StopProcess or, as OutputOf does,
 * waitpid. Nothing here is notified of readiness: WaitFor polls a condition, such as SocketAnswers
 * or the size of the recorder's file.
 */
#include "tests/audio/server_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace klaviatura {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, so npos is cut to the length: "/bin:/usr/bin" gives
    // ends 4 and 13, then start 14 ends the loop.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC lets one scratch file serve repeated calls, each seeing only its own output.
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

void StopProcess(pid_t& pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  // A process frozen by SIGSTOP acts on SIGTERM only once continued; without this, waitpid would
  // block. SIGKILL needs no such help.
  if (signal != SIGKILL) kill(pid, SIGCONT);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool SocketAnswers(const std::string& path) {
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected =
      connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(descriptor);
  return connected;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so it runs at least once; a slow one is not
  // interrupted.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string OutputOf(const std::vector<std::string>& arguments, const std::string& scratchFile) {
  pid_t pid = Spawn(arguments, scratchFile);
  if (pid <= 0) return {};
  // Reading waits for the exit, so the file is complete.
  waitpid(pid, nullptr, 0);
  std::ifstream file(scratchFile);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ScratchFolder::ScratchFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  // On failure the path stays empty and the destructor removes nothing.
  path_ = made != nullptr ? made : "";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  // A file still being written may end in half a sample, which is dropped: 9601 bytes give 4800
  // samples.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace klaviatura

namespace klaviatura {

bool MonitorRecorder::Start() {
  pid_ =
      Spawn({"parec", "-d", "cap.monitor", "--latency-msec=" + std::to_string(latencyMilliseconds_),
             "--raw", "--rate=48000", "--channels=1", "--format=s16le"},
            path_);
  if (pid_ <= 0) return false;
  return WaitFor(
      [&] {
        std::error_code error;
        // 4800 bytes are 2400 two-byte samples, 50 ms at 48 kHz. While the file is missing,
        // file_size returns the largest value, so the error must be checked too.
        return std::filesystem::file_size(path_, error) >= 4800 && !error;
      },
      std::chrono::seconds(10));
}

std::vector<std::int16_t> MonitorRecorder::Stop() {
  // A second call finds pid -1, stops nothing and reads the same file again.
  StopProcess(pid_, SIGTERM);
  return ReadSamples(path_);
}

}  // namespace klaviatura

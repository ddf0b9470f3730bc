#include "tests/audio/process_stop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace klaviatura {
namespace {

// The paths of this process's threads' stat files, read before the fork: the child
// of a threaded process may only call what is safe in a signal handler.
std::vector<std::string> ThreadStatPaths() {
  std::vector<std::string> paths;
  const std::string folder = "/proc/" + std::to_string(getpid()) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    paths.push_back(entry.path().string() + "/stat");
  }
  return paths;
}

// Whether the thread whose stat file is `path` is stopped: the state is the field
// after the command name's closing parenthesis.
bool ThreadStopped(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return true;  // a thread that has gone holds nothing up
  char text[512];
  const ssize_t length = read(descriptor, text, sizeof text - 1);
  close(descriptor);
  if (length <= 0) return true;
  const char* state = nullptr;
  for (ssize_t i = 0; i < length; ++i) {
    if (text[i] == ')') state = text + i;
  }
  return state != nullptr && state + 2 < text + length && (state[2] == 'T' || state[2] == 't');
}

}  // namespace

// A stop takes hold only once each thread has been given a processor to stop itself
// on, which on a busy machine takes milliseconds: the child counts the time from when
// all of them stand still.
void StopThisProcessFor(std::int64_t nanoseconds) {
  const std::vector<std::string> paths = ThreadStatPaths();
  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    kill(parent, SIGSTOP);
    const timespec poll{0, 100'000};
    for (int attempt = 0; attempt < 50'000; ++attempt) {
      bool all = true;
      for (const char* name : names) all = all && ThreadStopped(name);
      if (all) break;
      nanosleep(&poll, nullptr);
    }
    const timespec pause{static_cast<time_t>(nanoseconds / 1'000'000'000),
                         static_cast<long>(nanoseconds % 1'000'000'000)};
    nanosleep(&pause, nullptr);
    kill(parent, SIGCONT);
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace klaviatura

// How far apart the bytes of one key reach the program: keys are sent through tmux
// (a terminal of its own, writing to the program's pseudo-terminal) one at a time,
// and a recorder in the pane stamps every read on the monotonic clock. For each key
// it gives how many reads its bytes took and the time from the first to the last;
// the decoder's sequence gap must lie well above what is seen here.
//
//   sequence_gap_bench [keys]        (default 300; needs tmux)
//   sequence_gap_bench --record FILE (the recorder, run in the pane)
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"

namespace klaviatura {
namespace {

constexpr const char* kSocket = "klaviatura-gap-bench";

// Reads standard input raw until it has been quiet for two seconds after the first
// byte; writes "nanoseconds count" for every read.
int Record(const char* path) {
  termios modes{};
  tcgetattr(0, &modes);
  cfmakeraw(&modes);
  tcsetattr(0, TCSANOW, &modes);
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return 1;
  std::fputs("ready\n", out);
  std::fflush(out);
  bool started = false;
  for (;;) {
    pollfd ready{0, POLLIN, 0};
    if (poll(&ready, 1, started ? 2000 : 60000) <= 0) break;
    char bytes[4096];
    const ssize_t count = read(0, bytes, sizeof bytes);
    if (count <= 0) break;
    started = true;
    std::fprintf(out, "%lld %zd\n", static_cast<long long>(MonotonicNanoseconds()), count);
  }
  std::fclose(out);
  return 0;
}

struct Key {
  const char* name;  // as tmux send-keys names it
  int bytes;         // as tmux sends it for TERM=xterm-256color
};

constexpr Key kKeys[] = {{"Up", 3},    {"F1", 3},  {"F5", 5},   {"C-Right", 6},
                         {"NPage", 4}, {"M-x", 2}, {"S-F12", 7}};

int Tmux(const std::string& arguments) {
  return std::system(
      ("tmux -L " + std::string(kSocket) + " " + arguments + " >/dev/null 2>&1").c_str());
}

bool FileHasLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  return static_cast<bool>(std::getline(file, line));
}

int Drive(const char* self, int keyCount) {
  const std::string path = "/tmp/klaviatura-gap-" + std::to_string(getpid());
  if (Tmux("-f /dev/null new-session -d -x 80 -y 25 '" + std::string(self) + " --record " + path +
           "'") != 0) {
    std::fprintf(stderr, "no tmux\n");
    return 1;
  }
  Tmux("set -g escape-time 0");
  while (!FileHasLine(path)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<int> expected;
  for (int i = 0; i < keyCount; ++i) {
    const Key& key = kKeys[static_cast<std::size_t>(i) % std::size(kKeys)];
    Tmux("send-keys " + std::string(key.name));
    expected.push_back(key.bytes);
  }
  // The recorder ends two seconds after the last key.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Tmux("kill-server");
  std::ifstream file(path);
  std::string ready;
  std::getline(file, ready);
  // Every byte with the time of the read that brought it.
  std::vector<long long> byteTimes;
  long long at = 0;
  long count = 0;
  while (file >> at >> count)
    byteTimes.insert(byteTimes.end(), static_cast<std::size_t>(count), at);
  std::remove(path.c_str());
  std::size_t total = 0;
  for (int bytes : expected) total += static_cast<std::size_t>(bytes);
  if (byteTimes.size() != total) {
    std::fprintf(stderr, "%zu bytes recorded, %zu expected\n", byteTimes.size(), total);
    return 1;
  }
  std::vector<double> spreads;
  int split = 0;
  std::size_t first = 0;
  for (int bytes : expected) {
    const long long spread =
        byteTimes[first + static_cast<std::size_t>(bytes) - 1] - byteTimes[first];
    if (spread > 0) ++split;
    spreads.push_back(static_cast<double>(spread) / 1e6);
    first += static_cast<std::size_t>(bytes);
  }
  std::sort(spreads.begin(), spreads.end());
  std::printf(
      "%zu keys through tmux: %d came in more than one read; first to last byte: median %.3f ms, "
      "max %.3f ms\n",
      spreads.size(), split, spreads[spreads.size() / 2], spreads.back());
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--record") return klaviatura::Record(argv[2]);
  return klaviatura::Drive(argv[0], argc > 1 ? std::atoi(argv[1]) : 300);
}

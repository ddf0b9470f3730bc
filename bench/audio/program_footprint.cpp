// What the sound backend adds to the program's footprint: the program run in an
// 80 x 25 pseudo-terminal against a private sound server (or none), once its first
// screen is there and its speaker has had the time to open its stream; then the
// shared libraries it has mapped (counted, and named) and its peak resident memory
// (VmHWM). The same for any other program given after "--", such as a peer.
//
//   program_footprint SERVER [-- PROGRAM ARGUMENTS...]
//     SERVER   none, pulse, pipewire-pulse or pipewire-native
// KLAVIATURA_SOUND and AUDIODEV are passed on to the program as this process has
// them, as are the server's own settings (XDG_RUNTIME_DIR, PULSE_SERVER ...).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/bench_server.h"
#include "tests/pty/pty_process.h"

#ifndef KLAVIATURA_PROGRAM
#define KLAVIATURA_PROGRAM ""
#endif

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

// The shared objects in the process's mappings, by path.
std::set<std::string> MappedLibraries(pid_t pid) {
  std::set<std::string> libraries;
  std::istringstream maps(ReadWholeFile("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(path);
    if (file.find(".so") != std::string::npos) libraries.insert(file);
  }
  return libraries;
}

int Main(const std::string& serverName, std::vector<std::string> program) {
  BenchServer server;
  if (serverName != "none" && !server.Start(serverName, KeeperStream::None)) return 1;
  std::vector<std::string> environment;
  for (const char* name :
       {"KLAVIATURA_SOUND", "AUDIODEV", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
        "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "ALSA_CONFIG_PATH", "PIPEWIRE_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  PtyProcess process(PtyOptions{program, {}, environment});
  process.ReadUntilQuiet(500ms, 10s);
  // The speaker opens its stream from a thread of its own, at once.
  std::this_thread::sleep_for(2s);
  process.ReadUntilQuiet(100ms, 1s);
  const std::set<std::string> libraries = MappedLibraries(process.Pid());
  const ProcessStatistics statistics = process.Statistics();
  std::printf("%s on server %s (KLAVIATURA_SOUND=%s AUDIODEV=%s):\n", program[0].c_str(),
              serverName.c_str(),
              std::getenv("KLAVIATURA_SOUND") != nullptr ? std::getenv("KLAVIATURA_SOUND") : "",
              std::getenv("AUDIODEV") != nullptr ? std::getenv("AUDIODEV") : "");
  std::printf("  %zu shared libraries mapped, VmHWM %lld kB, %d threads\n", libraries.size(),
              static_cast<long long>(statistics.peakResidentKilobytes), statistics.threads);
  for (const std::string& library : libraries) {
    const std::size_t slash = library.rfind('/');
    std::printf("    %s\n", library.substr(slash + 1).c_str());
  }
  process.Signal(SIGTERM);
  process.WaitForExit(3s);
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  const std::string server = argc > 1 ? argv[1] : "none";
  std::vector<std::string> program;
  for (int i = 2; i < argc; ++i) {
    if (i == 2 && std::strcmp(argv[i], "--") == 0) continue;
    program.emplace_back(argv[i]);
  }
  if (program.empty()) program.emplace_back(KLAVIATURA_PROGRAM);
  if (program[0].empty()) {
    std::fputs("give the program after --\n", stderr);
    return 2;
  }
  return klaviatura::Main(server, program);
}

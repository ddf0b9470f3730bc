// What the program's speaker costs the process: processor time and wake-ups of each
// thread while a long tune plays, and then while nothing plays (after the stream
// has had time to pause). The tune goes through the tune player and the speaker
// into a private sound server, or, with --null, into ALSA's null device, which
// never blocks.
//
//   speaker_cost [--null] [--server NAME] [--layout PxMS] [--tune MML]
//                [seconds of tune, default 10] [seconds idle, default 5]
//
// --server: pulse (default), pipewire-pulse or pipewire-native.
// --layout: the stream's periods, as "3x5" (three of 5 ms); default as the program.
//
// --tune plays the given music string instead of the long tune.
//
// Figures come from /proc/self/task/*: schedstat (time on a processor, in ns) and
// voluntary_ctxt_switches (each one a sleep that ended, so a wake-up).
#include <alsa/asoundlib.h>
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/audio/bench_server.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/core/tune_player.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

void Quiet(const char*, int, const char*, int, const char*, ...) {}

struct ThreadFigures {
  std::string name;
  double cpuNanoseconds = 0;
  double wakeUps = 0;
};

std::map<int, ThreadFigures> ReadThreads() {
  std::map<int, ThreadFigures> threads;
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return threads;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    ThreadFigures figures;
    std::ifstream(base + "/comm") >> figures.name;
    std::ifstream(base + "/schedstat") >> figures.cpuNanoseconds;
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        figures.wakeUps = std::atof(line.c_str() + 24);
    }
    threads[std::atoi(entry->d_name)] = figures;
  }
  closedir(folder);
  return threads;
}

void PrintWindow(const char* title, const std::map<int, ThreadFigures>& before,
                 const std::map<int, ThreadFigures>& after, double seconds) {
  std::printf("%s (%.1f s):\n", title, seconds);
  double cpu = 0;
  double wakeUps = 0;
  for (const auto& [id, end] : after) {
    const auto found = before.find(id);
    const ThreadFigures start = found == before.end() ? ThreadFigures{} : found->second;
    const double threadCpu = (end.cpuNanoseconds - start.cpuNanoseconds) / 1e9 / seconds * 100.0;
    const double threadWakeUps = (end.wakeUps - start.wakeUps) / seconds;
    cpu += threadCpu;
    wakeUps += threadWakeUps;
    std::printf("  thread %-7d %-16s %7.3f %% of a core %9.1f wake-ups a second\n", id,
                end.name.c_str(), threadCpu, threadWakeUps);
  }
  std::printf("  whole process            %7.3f %% of a core %9.1f wake-ups a second\n", cpu,
              wakeUps);
}

// Five notes a second, to last about `seconds`.
std::string LongTune(int seconds) {
  std::string tune = "T150L8MN";
  for (int i = 0; i < seconds; ++i) tune += "CDEFG";
  return tune;
}

int Main(bool null, const std::string& serverName, const std::string& layout,
         const std::string& tune, int idleSeconds) {
  snd_lib_error_set_handler(Quiet);
  BenchServer server;
  if (null) {
    setenv("AUDIODEV", "null", 1);
  } else if (!server.Start(serverName)) {
    return 1;
  }
  MonotonicTickClock clock;
  AudioSpeaker speaker(clock, OptionsOfLayout(layout));
  TunePlayer player(clock, speaker);
  while (!speaker.DeviceOpen()) std::this_thread::sleep_for(1ms);
  // A new stream through a server takes a moment to settle.
  player.PlayTune("P4");
  std::this_thread::sleep_for(2s);

  const auto playStart = std::chrono::steady_clock::now();
  const auto beforePlay = ReadThreads();
  player.PlayTune(tune);
  player.WaitTuneIdle();
  const auto afterPlay = ReadThreads();
  const double played =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - playStart).count();
  std::printf("stream of %lld frames in periods of %lld\n",
              static_cast<long long>(speaker.BufferFrames().Count()),
              static_cast<long long>(speaker.PeriodFrames().Count()));
  PrintWindow(null ? "playing into the null device" : "playing through the server", beforePlay,
              afterPlay, played);

  // When the audio thread stops waking, in steps of 10 ms: the stream has paused.
  const auto idleFrom = std::chrono::steady_clock::now();
  double lastWakeUps = -1;
  double quietAfter = -1;
  for (int step = 0; step < 300; ++step) {
    double wakeUps = 0;
    for (const auto& [id, thread] : ReadThreads()) {
      if (thread.name == "speaker") wakeUps = thread.wakeUps;
    }
    const double since =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idleFrom).count();
    if (wakeUps != lastWakeUps) quietAfter = -1;
    if (wakeUps == lastWakeUps && quietAfter < 0) quietAfter = since - 0.01;
    lastWakeUps = wakeUps;
    std::this_thread::sleep_for(10ms);
  }
  if (quietAfter >= 0) {
    std::printf("the audio thread stopped waking %.0f ms after the tune fell idle\n",
                quietAfter * 1000);
  } else {
    std::printf("the audio thread still wakes 3 s after the tune fell idle\n");
  }
  const auto beforeIdle = ReadThreads();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  PrintWindow("idle, from 3 s after the tune", beforeIdle, ReadThreads(), idleSeconds);
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  bool null = false;
  std::string tune;
  std::string server = "pulse";
  std::string layout;
  int numbers[2] = {10, 5};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--null") == 0) {
      null = true;
    } else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
      layout = argv[++i];
    } else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
      server = argv[++i];
    } else if (std::strcmp(argv[i], "--tune") == 0 && i + 1 < argc) {
      tune = argv[++i];
    } else if (count < 2) {
      numbers[count++] = std::atoi(argv[i]);
    }
  }
  return klaviatura::Main(null, server, layout,
                          tune.empty() ? klaviatura::LongTune(numbers[0]) : tune, numbers[1]);
}

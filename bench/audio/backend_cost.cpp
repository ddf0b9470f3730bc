// What the program's sound costs beside the sound server's own player, in one run on
// one private server with a null sink and no other client:
// 1. the server alone, idle: its wake-ups and processor time;
// 2. the program's speaker playing a long tune: the whole process's processor time
//    and wake-ups, and the server's;
// 3. the program idle between tunes (its stream paused), over two windows one
//    after the other: the same, the program's figures without the benchmark's own
//    thread;
// 4. the server's own player (paplay on PulseAudio, pw-play on PipeWire) playing
//    the same tune from a WAV file: its processor time and wake-ups over its whole
//    life (from its rusage), and the server's; once with the latency it chooses
//    itself (hundreds of milliseconds), once with the program's stream's (paplay
//    --latency-msec as the stream's buffer, pw-play --latency as its period, in
//    samples).
//
//   backend_cost SERVER [seconds of tune, default 10] [seconds idle, default 5]
//     SERVER   pulse or pipewire
// The speaker's backend is the one KLAVIATURA_SOUND names (pulse, pipewire, alsa),
// else the one the program would choose.
//
// Threads' figures come from /proc/PID/task/*: schedstat (time on a processor) and
// voluntary_ctxt_switches (each one a sleep that ended, so a wake-up). The program's
// idle figures leave out the thread that measures them.
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/bench_server.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/backend_choice.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/backends/sound_backends.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/tune_notes.h"

extern char** environ;

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

struct Figures {
  double cpuNanoseconds = 0;
  double wakeUps = 0;
};

// The process's threads, but for `except`.
Figures ReadProcess(pid_t pid, pid_t except = -1) {
  Figures figures;
  const std::string root = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(root.c_str());
  if (folder == nullptr) return figures;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == except) continue;
    const std::string base = root + "/" + entry->d_name;
    double cpu = 0;
    std::ifstream(base + "/schedstat") >> cpu;
    figures.cpuNanoseconds += cpu;
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        figures.wakeUps += std::atof(line.c_str() + 24);
      }
    }
  }
  closedir(folder);
  return figures;
}

void PrintRow(const std::string& what, const Figures& before, const Figures& after,
              double seconds) {
  std::printf("  %-46s %7.3f %% of a core %8.1f wake-ups/s\n", what.c_str(),
              (after.cpuNanoseconds - before.cpuNanoseconds) / 1e9 / seconds * 100.0,
              (after.wakeUps - before.wakeUps) / seconds);
}

std::string NameOf(pid_t pid) {
  std::string name;
  std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
  return name;
}

// The server's processes over a window: each, and all of them.
class ServerWindow {
 public:
  explicit ServerWindow(const std::vector<pid_t>& pids) : pids_(pids) {
    for (const pid_t pid : pids_) before_.push_back(ReadProcess(pid));
  }
  void Print(const std::string& what, double seconds) const {
    Figures sumBefore;
    Figures sumAfter;
    for (std::size_t i = 0; i < pids_.size(); ++i) {
      if (pids_[i] <= 0) continue;
      const Figures after = ReadProcess(pids_[i]);
      if (pids_.size() > 1) PrintRow(what + ": " + NameOf(pids_[i]), before_[i], after, seconds);
      sumBefore.cpuNanoseconds += before_[i].cpuNanoseconds;
      sumBefore.wakeUps += before_[i].wakeUps;
      sumAfter.cpuNanoseconds += after.cpuNanoseconds;
      sumAfter.wakeUps += after.wakeUps;
    }
    PrintRow(what, sumBefore, sumAfter, seconds);
  }

 private:
  std::vector<pid_t> pids_;
  std::vector<Figures> before_;
};

// Five notes a second, to last about `seconds`.
std::string LongTune(int seconds) {
  std::string tune = "T150L8MN";
  for (int i = 0; i < seconds; ++i) tune += "CDEFG";
  return tune;
}

// The tune as the speaker sounds it, in a WAV file of 48 kHz mono 16-bit samples.
bool WriteWave(const std::string& path, const std::string& tune) {
  const std::vector<SoundSpan> notes = NotesOfTune(tune.c_str());
  if (notes.empty()) return false;
  const auto end = static_cast<std::size_t>(
      SampleOfTick(notes.back().start + notes.back().duration, 0, Frames(0)).Value() + 4800);
  std::vector<std::int16_t> samples(end, 0);
  for (const SoundSpan& note : notes) {
    const auto from = static_cast<std::size_t>(SampleOfTick(note.start, 0, Frames(0)).Value());
    const auto to =
        static_cast<std::size_t>(SampleOfTick(note.start + note.duration, 0, Frames(0)).Value());
    const double half = 48000.0 / note.hz / 2.0;
    for (std::size_t i = from; i < to && i < end; ++i) {
      const bool high = static_cast<long long>(static_cast<double>(i - from) / half) % 2 == 0;
      samples[i] = static_cast<std::int16_t>(high ? kToneAmplitude : -kToneAmplitude);
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  const auto put32 = [&](std::uint32_t value) { std::fwrite(&value, 4, 1, file); };
  const auto put16 = [&](std::uint16_t value) { std::fwrite(&value, 2, 1, file); };
  std::fputs("RIFF", file);
  put32(36 + data);
  std::fputs("WAVEfmt ", file);
  put32(16);
  put16(1);
  put16(1);
  put32(48000);
  put32(96000);
  put16(2);
  put16(16);
  std::fputs("data", file);
  put32(data);
  std::fwrite(samples.data(), 2, samples.size(), file);
  return std::fclose(file) == 0;
}

// Runs the server's own player with `arguments` and prints what it cost over its
// whole life (from its rusage), and the server meanwhile.
bool RunPlayer(std::vector<std::string> arguments, const std::vector<pid_t>& serverProcesses) {
  std::this_thread::sleep_for(1s);
  std::vector<char*> argv;
  std::string line;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
    line += (line.empty() ? "" : " ") + argument;
  }
  argv.push_back(nullptr);
  const ServerWindow theirs(serverProcesses);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::printf("cannot run %s\n", argv[0]);
    return false;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%s, the same tune, %.1f s (its whole life):\n", line.c_str(), took);
  std::printf("  %-46s %7.3f %% of a core %8.1f wake-ups/s\n", argv[0], cpu / took * 100.0,
              static_cast<double>(usage.ru_nvcsw) / took);
  theirs.Print("the server meanwhile", took);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Main(const std::string& serverName, int tuneSeconds, int idleSeconds) {
  const bool pipewire = serverName == "pipewire";
  if (!pipewire && serverName != "pulse") {
    std::puts("the server is pulse or pipewire");
    return 1;
  }
  BenchServer server;
  if (!server.Start(pipewire ? "pipewire-pulse" : "pulse", KeeperStream::None)) return 1;
  const std::vector<pid_t> serverProcesses = server.Processes();
  const std::string tune = LongTune(tuneSeconds);
  int bufferMilliseconds = 15;
  long long periodFrames = 240;
  // A new server (and its session manager) settles for a few seconds.
  std::this_thread::sleep_for(8s);

  std::printf("server %s, speaker backend %s\n", serverName.c_str(),
              std::getenv("KLAVIATURA_SOUND") != nullptr ? std::getenv("KLAVIATURA_SOUND")
                                                         : "(the program's choice)");
  {
    const ServerWindow window(serverProcesses);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    window.Print("the server alone, no client", idleSeconds);
  }
  {
    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor(ChooseBackend(SessionSoundSetting())));
    TunePlayer player(clock, speaker);
    while (!speaker.DeviceOpen()) std::this_thread::sleep_for(1ms);
    player.PlayTune("P4");
    std::this_thread::sleep_for(2s);
    const auto playStart = std::chrono::steady_clock::now();
    const Figures ours = ReadProcess(getpid());
    const ServerWindow theirs(serverProcesses);
    player.PlayTune(tune);
    player.WaitTuneIdle();
    const double played =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - playStart).count();
    bufferMilliseconds = static_cast<int>(speaker.BufferFrames().Count() / 48);
    periodFrames = static_cast<long long>(speaker.PeriodFrames().Count());
    std::printf("the program's speaker, stream of %lld frames in periods of %lld, %.1f s:\n",
                static_cast<long long>(speaker.BufferFrames().Count()),
                static_cast<long long>(speaker.PeriodFrames().Count()), played);
    PrintRow("the whole program while the tune plays", ours, ReadProcess(getpid()), played);
    theirs.Print("the server meanwhile", played);
    // The stream pauses 150 ms after the tune; a moment more for the server. Idle,
    // the benchmark's own thread (which only sleeps here) is left out of the
    // program's figures. Two windows one after the other: the session manager
    // suspends the idle sink a few seconds after the stream left the graph, in the
    // first as a rule.
    std::this_thread::sleep_for(3s);
    const pid_t self = static_cast<pid_t>(gettid());
    for (const char* window : {"idle between tunes", "idle, later"}) {
      const Figures oursIdle = ReadProcess(getpid(), self);
      const ServerWindow theirsIdle(serverProcesses);
      std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
      PrintRow(std::string("the program's threads ") + window, oursIdle,
               ReadProcess(getpid(), self), idleSeconds);
      theirsIdle.Print("the server meanwhile", idleSeconds);
    }
  }
  const std::string wave = "/tmp/klaviatura-backend-cost-" + std::to_string(getpid()) + ".wav";
  if (!WriteWave(wave, tune)) {
    std::puts("cannot write the WAV file");
    return 1;
  }
  const char* player = pipewire ? "pw-play" : "paplay";
  // As it comes (a latency of its own choosing, 100 ms to 2 s), and with the latency
  // of the program's stream.
  // pw-play's latency in samples: one given in milliseconds (5 ms, 240 samples) makes
  // the graph's cycle the power of two below it (128), half the program's.
  const std::string latency = pipewire ? "--latency=" + std::to_string(periodFrames)
                                       : "--latency-msec=" + std::to_string(bufferMilliseconds);
  const bool ran = RunPlayer({player, wave}, serverProcesses) &&
                   RunPlayer({player, latency, wave}, serverProcesses);
  std::remove(wave.c_str());
  return ran ? 0 : 1;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  return klaviatura::Main(argc > 1 ? argv[1] : "pulse", argc > 2 ? std::atoi(argv[2]) : 10,
                          argc > 3 ? std::atoi(argv[3]) : 5);
}

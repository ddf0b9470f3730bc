// Key to screen and start to title, klaviatura beside Debian's gtypist in the same run
// and the same 80 x 25 pseudo-terminal harness as the peer benchmark:
//   - the time from a right key written to the first byte of the program's answer, its
//     median and 99th percentile, with the machine idle and with busy loops running
//     (processes that spin, as many as --busy says), the programs taking turns in
//     rounds so that both meet the same moments of the machine;
//   - the time from start to the first full screen, with a terminal that answers the
//     start-up questions (the emulator answers as xterm does) and with one that never
//     answers (as a bare pseudo-terminal or a serial line), and with the wait turned
//     off (KLAVIATURA_ANSWER_WAIT=0) on the terminal that never answers.
//
//   key_start_benchmark [--keys N] [--starts N] [--busy N] [--no-audio]
//                       [--program PATH] [--gtypist PATH]
//
// Run under `taskset -c A,B` to confine the programs and the busy loops to a few
// processors. Not part of the test suite.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/peer/subject.h"
#include "tests/audio/private_pulse_server.h"

#ifndef KLAVIATURA_PROGRAM
#define KLAVIATURA_PROGRAM ""
#endif

namespace klaviatura {
namespace {

constexpr int kRoundKeys = 25;

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[std::min(index, values.size() - 1)];
}

double MillisecondsSince(SteadyClock::time_point from) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - from).count();
}

// Processes that spin until they are stopped, each by its own pid.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int loop = 0; loop < count; ++loop) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// One program at an exercise, and the latencies of its right keys.
struct Typist {
  Subject* subject;
  std::unique_ptr<PtyProcess> process;
  std::vector<double> latencies;
  bool done = false;
};

bool Open(Typist& typist) {
  typist.process = std::make_unique<PtyProcess>(typist.subject->Options());
  PtyProcess& process = *typist.process;
  if (!process.ReadUntil([&] { return typist.subject->FirstScreenShown(process.Screen()); }) ||
      !typist.subject->EnterExercise(process)) {
    std::fprintf(stderr, "%s did not reach an exercise:\n%s\n", typist.subject->Name().c_str(),
                 process.Screen().ScreenText().c_str());
    return false;
  }
  process.ReadUntilQuiet(Milliseconds{300});
  return true;
}

// Types up to `count` right keys; false when the program has no more to give.
bool TypeKeys(Typist& typist, int count) {
  PtyProcess& process = *typist.process;
  for (int key = 0; key < count; ++key) {
    const std::string text = typist.subject->NextKey(process, KeyVerdict::Right);
    if (text.empty()) return false;
    process.ReadUntilQuiet(Milliseconds{5});
    const std::size_t before = process.Output().size();
    const auto written = SteadyClock::now();
    if (!process.Write(text)) return false;
    if (process.ReadUntil([&] { return process.Output().size() > before; }, Milliseconds{2000})) {
      typist.latencies.push_back(MillisecondsSince(written));
    }
    process.ReadUntilQuiet(Milliseconds{10});
    typist.subject->KeyTyped(KeyVerdict::Right);
    if (!typist.subject->SettleAfter(process, KeyVerdict::Right)) return false;
  }
  return true;
}

// Each program types `keys` right keys, in turns of kRoundKeys; a program whose text
// runs out starts again.
std::vector<std::vector<double>> MeasureKeys(const std::vector<Subject*>& subjects, int keys) {
  std::vector<Typist> typists;
  for (Subject* subject : subjects) typists.push_back({subject, nullptr, {}, false});
  for (Typist& typist : typists) {
    if (!Open(typist)) typist.done = true;
  }
  for (bool more = true; more;) {
    more = false;
    for (Typist& typist : typists) {
      if (typist.done) continue;
      const auto wanted = static_cast<int>(std::min<std::size_t>(
          kRoundKeys, static_cast<std::size_t>(keys) - typist.latencies.size()));
      if (!TypeKeys(typist, wanted) && !Open(typist)) typist.done = true;
      if (typist.latencies.size() >= static_cast<std::size_t>(keys)) typist.done = true;
      more = more || !typist.done;
    }
  }
  std::vector<std::vector<double>> all;
  for (Typist& typist : typists) all.push_back(std::move(typist.latencies));
  return all;
}

// Start to the first full screen, `count` times, the programs taking turns.
std::vector<std::vector<double>> MeasureStarts(const std::vector<Subject*>& subjects, int count,
                                               bool answers,
                                               const std::vector<std::string>& extra = {}) {
  std::vector<std::vector<double>> all(subjects.size());
  for (int run = 0; run < count; ++run) {
    for (std::size_t index = 0; index < subjects.size(); ++index) {
      PtyOptions options = subjects[index]->Options();
      options.answers = answers;
      options.environment.insert(options.environment.end(), extra.begin(), extra.end());
      const auto start = SteadyClock::now();
      PtyProcess process(options);
      if (process.ReadUntil([&] { return subjects[index]->FirstScreenShown(process.Screen()); })) {
        all[index].push_back(MillisecondsSince(start));
      }
    }
  }
  return all;
}

std::string Format(double value) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

void PrintRow(const std::string& label, const std::vector<std::string>& cells) {
  std::printf("%-44s", label.c_str());
  for (const std::string& cell : cells) std::printf(" %14s", cell.c_str());
  std::printf("\n");
}

void PrintQuantiles(const std::string& label, const std::vector<std::vector<double>>& all) {
  std::vector<std::string> medians;
  std::vector<std::string> tails;
  std::vector<std::string> counts;
  for (const auto& values : all) {
    medians.push_back(Format(Quantile(values, 0.5)));
    tails.push_back(Format(Quantile(values, 0.99)));
    counts.push_back(std::to_string(values.size()));
  }
  PrintRow(label + ", median (ms)", medians);
  PrintRow(label + ", p99 (ms)", tails);
  PrintRow(label + ", samples", counts);
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  using namespace klaviatura;
  int keys = 1000;
  int starts = 20;
  int busy = 4;
  bool audio = true;
  std::string program = KLAVIATURA_PROGRAM;
  std::string gtypist = "/usr/bin/gtypist";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
      keys = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) {
      starts = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc) {
      busy = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--no-audio") == 0) {
      audio = false;
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else if (std::strcmp(argv[i], "--gtypist") == 0 && i + 1 < argc) {
      gtypist = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--keys N] [--starts N] [--busy N] [--no-audio] [--program PATH] "
                   "[--gtypist PATH]\n",
                   argv[0]);
      return 2;
    }
  }
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "klaviatura not found (give --program PATH)\n");
    return 1;
  }
  char folder[] = "/tmp/klaviatura-keys-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::unique_ptr<PrivatePulseServer> audioServer;
  if (audio) {
    audioServer = std::make_unique<PrivatePulseServer>();
    if (!audioServer->Start()) {
      std::fprintf(stderr, "no private audio server: klaviatura runs without audio\n");
      audioServer.reset();
    }
  }
  const std::unique_ptr<Subject> trainer = MakeKlaviaturaSubject(
      program, audioServer ? audioServer->ClientEnvironment() : std::vector<std::string>{});
  const std::unique_ptr<Subject> peer = MakeGtypistSubject(folder, gtypist, {});
  const std::unique_ptr<Subject> leanPeer = MakeGtypistSubject(folder, gtypist, {"-t"});
  const std::vector<Subject*> subjects = {trainer.get(), peer.get(), leanPeer.get()};

  std::fprintf(stderr, "keys, idle ...\n");
  const auto idleKeys = MeasureKeys(subjects, keys);
  std::vector<std::vector<double>> busyKeys;
  {
    std::fprintf(stderr, "keys, %d busy loops ...\n", busy);
    const BusyLoops loops(busy);
    busyKeys = MeasureKeys(subjects, keys);
  }
  std::fprintf(stderr, "starts ...\n");
  const auto answered = MeasureStarts(subjects, starts, true);
  const auto unanswered = MeasureStarts(subjects, starts, false);
  const auto skipped = MeasureStarts(subjects, starts, false, {"KLAVIATURA_ANSWER_WAIT=0"});

  std::printf(
      "80 x 25 pseudo-terminal, TERM=xterm-256color; klaviatura audio: %s; %ld processors\n",
      audioServer ? "private PulseAudio null sink" : "none", sysconf(_SC_NPROCESSORS_ONLN));
  PrintRow("", {"klaviatura", "gtypist", "gtypist -t"});
  PrintQuantiles("key to first byte, idle", idleKeys);
  PrintQuantiles("key to first byte, " + std::to_string(busy) + " busy loops", busyKeys);
  PrintQuantiles("start to first screen, answered", answered);
  PrintQuantiles("start to first screen, never answered", unanswered);
  PrintQuantiles("  the same, KLAVIATURA_ANSWER_WAIT=0", skipped);
  const std::string cleanup = std::string("rm -rf '") + folder + "'";
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder);
  return 0;
}

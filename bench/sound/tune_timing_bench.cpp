// Plays the trainer's six tunes on the monotonic clock, silently, and reports for each
// how far PlayTune's return and the tune's end (WaitTuneIdle's return) fall from the
// exact instants of their ticks, and the processor time spent per second of play.
//
//   tune_timing_bench [repetitions]     (default 4: about a minute)
//
// The exact ticks come from the same tune played on the virtual clock. The farewell
// ends the way the program ends it, with StopTunes right after the return, so it has
// no end figure.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/core/tune_player.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {
namespace {

struct BenchTune {
  const char* name;
  const char* tune;
  bool stopAfterReturn;
};

constexpr BenchTune kTunes[] = {
    {"intro", "O4L13EFGA.GA.", false},
    {"warning", "o4l11FFFGFECCCGGABA", false},
    {"error click", "L15N6N3", false},
    {"repeat", "o3l10aeaeag#g#", false},
    {"premature Enter", "O3l5C.EG.ED.G.CEFG.FC.", false},
    {"farewell", "o4l9a.ga.ga.agf.egaP1", true},
};

// Silent, but keeps the run's first tick and where the last entry ends.
class TimelineSpeaker final : public Speaker {
 public:
  void BeginRun(Tick firstTick) override { first = firstTick; }
  void Sound(Tick start, Tick duration, std::uint16_t) override { end = start + duration; }
  void Cut(Tick) override {}
  Tick first = 0;
  Tick end = 0;
};

struct Offsets {
  Tick returned;
  Tick whole;
};

Offsets ExactOffsets(const char* tune) {
  VirtualClock clock;
  TimelineSpeaker speaker;
  TunePlayer player(clock, speaker);
  player.PlayTune(tune);
  return {clock.Now() - speaker.first, speaker.end - speaker.first};
}

std::int64_t ProcessorNanoseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_usec} * 1000;
  };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Worst(const std::vector<double>& values) {
  double worst = 0;
  for (const double value : values) worst = std::max(worst, std::abs(value));
  return worst;
}

int Run(int repetitions) {
  struct Figures {
    std::vector<double> returnErrorsMs;
    std::vector<double> endErrorsMs;
    std::int64_t processorNs = 0;
    std::int64_t wallNs = 0;
  };
  std::vector<Figures> figures(std::size(kTunes));
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    for (std::size_t index = 0; index < std::size(kTunes); ++index) {
      const BenchTune& tune = kTunes[index];
      const Offsets exact = ExactOffsets(tune.tune);
      MonotonicTickClock clock;
      TimelineSpeaker speaker;
      TunePlayer player(clock, speaker);
      const std::int64_t processorBefore = ProcessorNanoseconds();
      const std::int64_t wallBefore = MonotonicNanoseconds();
      player.PlayTune(tune.tune);
      const std::int64_t returnedAt = MonotonicNanoseconds();
      Figures& tuneFigures = figures[index];
      tuneFigures.returnErrorsMs.push_back(
          static_cast<double>(returnedAt -
                              NanosecondsOf(clock.TimeOf(speaker.first + exact.returned))) /
          1e6);
      if (tune.stopAfterReturn) {
        player.StopTunes();
      } else {
        player.WaitTuneIdle();
        const std::int64_t endedAt = MonotonicNanoseconds();
        tuneFigures.endErrorsMs.push_back(
            static_cast<double>(endedAt -
                                NanosecondsOf(clock.TimeOf(speaker.first + exact.whole))) /
            1e6);
      }
      tuneFigures.processorNs += ProcessorNanoseconds() - processorBefore;
      tuneFigures.wallNs += MonotonicNanoseconds() - wallBefore;
    }
  }
  std::printf("%-16s %14s %14s %14s %14s %10s\n", "tune", "return med ms", "return max ms",
              "end med ms", "end max ms", "CPU %");
  for (std::size_t index = 0; index < std::size(kTunes); ++index) {
    const Figures& tuneFigures = figures[index];
    const double cpuPercent = 100.0 * static_cast<double>(tuneFigures.processorNs) /
                              static_cast<double>(tuneFigures.wallNs);
    if (tuneFigures.endErrorsMs.empty()) {
      std::printf("%-16s %14.3f %14.3f %14s %14s %10.4f\n", kTunes[index].name,
                  Median(tuneFigures.returnErrorsMs), Worst(tuneFigures.returnErrorsMs), "-", "-",
                  cpuPercent);
    } else {
      std::printf("%-16s %14.3f %14.3f %14.3f %14.3f %10.4f\n", kTunes[index].name,
                  Median(tuneFigures.returnErrorsMs), Worst(tuneFigures.returnErrorsMs),
                  Median(tuneFigures.endErrorsMs), Worst(tuneFigures.endErrorsMs), cpuPercent);
    }
  }
  std::printf("(%d repetitions; errors are measured minus exact, positive = late)\n", repetitions);
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  return klaviatura::Run(repetitions);
}

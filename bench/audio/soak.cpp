// A long run of the program's speaker against a real, private sound server: tunes of
// the trainer, with short and long pauses between them (the stream keeps running
// into some and is paused before others), for as long as asked, every note of every
// tune judged on the sink's monitor: its pitch on its steady part, its sounding
// length and the step from its tune's first onset, within 2 ms. One speaker plays the
// whole time, as in a pupil's lesson; the monitor is recorded in batches of tunes.
// At the end: the notes checked, the faults (a note off, or a batch whose tones do
// not add up), the process's peak memory and its resident memory at the start and
// the end, and its thread count.
//
//   soak [minutes] [server]
//     minutes  default 30
//     server   pulse (default), pipewire-pulse or pipewire-native
// The speaker's backend is ALSA's, or the one KLAVIATURA_SOUND names (pulse, pipewire).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "bench/audio/bench_server.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/signal_analysis.h"
#include "sound/testing/tune_notes.h"
#include "tests/audio/server_processes.h"
#include "tests/audio/stall_probe.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTunes[] = {"O4L13EFGA.GA.",       "L15N6N3",
                                  "o4l11FFFGFECCCGGABA", "O3l5C.EG.ED.G.CEFG.FC.",
                                  "o3l10aeaeag#g#",      "o4l9a.ga.ga.agf.egaP1"};
// 2 ms, in samples.
constexpr double kTolerance = 96.0;

// A line of /proc/self/status, in KiB (or the count, for Threads).
long StatusValue(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string wanted = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(wanted, 0) == 0) return std::atol(line.c_str() + wanted.size());
  }
  return -1;
}

struct Tally {
  long notes = 0;
  long faults = 0;
  // Faults in batches during which the machine stood still longer than a stream can
  // ride out (8 ms), by a probe at the speaker's real-time class.
  long faultsBesideStalls = 0;
  long tunes = 0;
  long batches = 0;
};

// Judges one batch's recording against its tunes; prints each fault.
void Judge(const std::vector<std::int16_t>& recording, const std::vector<const char*>& tunes,
           Tally& tally) {
  const auto tones = FindTones(recording, kToneAmplitude, Frames(200));
  std::size_t wanted = 0;
  for (const char* tune : tunes) wanted += NotesOfTune(tune).size();
  if (tones.size() != wanted) {
    std::printf("batch %ld: %zu tones instead of %zu\n", tally.batches, tones.size(), wanted);
    for (const FoundTone& tone : tones) {
      std::printf("  %.0f..%.0f at %.1f Hz\n", tone.onset, tone.end, tone.hz * 48000.0);
    }
    // The batch's recording, for a closer look.
    const std::string path = "soak-batch-" + std::to_string(tally.batches) + ".raw";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(recording.data(), sizeof recording[0], recording.size(), file);
      std::fclose(file);
    }
    ++tally.faults;
    return;
  }
  std::size_t next = 0;
  for (const char* tune : tunes) {
    const std::vector<SoundSpan> notes = NotesOfTune(tune);
    const double first = tones[next].onset;
    for (std::size_t i = 0; i < notes.size(); ++i, ++next) {
      const FoundTone& tone = tones[next];
      const double hz =
          FrequencyBetween(recording, tone.onset + 480.0, tone.end - 480.0, kToneAmplitude / 2) *
          48000.0;
      const double length = tone.end - tone.onset;
      const double onset = tone.onset - first;
      const double wantedLength = SampleOfTick(notes[i].duration, 0, Frames(0)).Value();
      const double wantedOnset = SampleOfTick(notes[i].start, 0, Frames(0)).Value();
      ++tally.notes;
      if (std::fabs(hz - notes[i].hz) > 1.0 || std::fabs(length - wantedLength) > kTolerance ||
          std::fabs(onset - wantedOnset) > kTolerance) {
        ++tally.faults;
        std::printf("batch %ld, %s note %zu: %.1f Hz (%u), length %.0f (%.0f), onset %.0f (%.0f)\n",
                    tally.batches, tune, i + 1, hz, notes[i].hz, length, wantedLength, onset,
                    wantedOnset);
      }
    }
    ++tally.tunes;
  }
}

int Main(int minutes, const std::string& serverName) {
  BenchServer server;
  if (!server.Start(serverName)) return 1;
  const long residentAtStart = StatusValue("VmRSS");
  MonotonicTickClock clock;
  AudioSpeaker speaker(clock, OptionsOfLayout(""));
  TunePlayer player(clock, speaker);
  std::mt19937 random(18);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> pause(40, 1500);
  Tally tally;
  StallProbe probe;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  while (std::chrono::steady_clock::now() < end) {
    if (!server.StartRecording()) {
      std::puts("cannot record the monitor");
      return 1;
    }
    // The recorder is connected once it has written something.
    WaitFor([&] { return !server.Recorder().Samples().empty(); }, 10s);
    const std::int64_t batchStart = MonotonicNanoseconds();
    std::vector<const char*> tunes;
    for (int i = 0; i < 12; ++i) {
      tunes.push_back(kTunes[pick(random)]);
      player.PlayTune(tunes.back());
      player.WaitTuneIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    std::size_t wanted = 0;
    for (const char* tune : tunes) wanted += NotesOfTune(tune).size();
    WaitFor(
        [&] {
          const auto samples = server.Recorder().Samples();
          const auto tones = FindTones(samples, kToneAmplitude, Frames(200));
          return tones.size() >= wanted &&
                 static_cast<double>(samples.size()) - tones.back().end > 24000.0;
        },
        30s);
    const long faultsBefore = tally.faults;
    Judge(server.StopRecording(), tunes, tally);
    if (tally.faults > faultsBefore) {
      const std::int64_t stall = probe.LongestStallBetween(batchStart, MonotonicNanoseconds());
      std::printf("batch %ld: the machine's longest stall meanwhile %.1f ms\n", tally.batches,
                  static_cast<double>(stall) / 1e6);
      if (stall > 8'000'000) tally.faultsBesideStalls += tally.faults - faultsBefore;
    }
    ++tally.batches;
    std::printf(
        "%ld batches, %ld tunes, %ld notes checked, %ld faults, VmHWM %ld KiB, VmRSS %ld KiB\n",
        tally.batches, tally.tunes, tally.notes, tally.faults, StatusValue("VmHWM"),
        StatusValue("VmRSS"));
    std::fflush(stdout);
  }
  std::printf(
      "soak of %d minutes on %s: %ld tunes, %ld notes checked, %ld faults (%ld in batches with a "
      "stall of the machine over 8 ms); peak memory (VmHWM) %ld KiB; resident %ld KiB after the "
      "server started, %ld KiB at the end; %ld threads\n",
      minutes, serverName.c_str(), tally.tunes, tally.notes, tally.faults, tally.faultsBesideStalls,
      StatusValue("VmHWM"), residentAtStart, StatusValue("VmRSS"), StatusValue("Threads"));
  return tally.faults == 0 ? 0 : 1;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  const int minutes = argc > 1 ? std::atoi(argv[1]) : 30;
  const std::string server = argc > 2 ? argv[2] : "pulse";
  return klaviatura::Main(minutes, server);
}

// How long a tick takes to be heard, and how exactly the silences of each tune come
// out: tunes played through the tune player and the program's speaker into a
// private sound server, whose sink's monitor is recorded here through the pulse
// plugin with monotonic timestamps, so each recorded sample has a monotonic time.
// The latency of a tune is the time of its first edge in the recording minus the
// monotonic time of its first tick; the silence error is how far each silence
// between two notes of a tune is from its ticks. Also shows what the open stream
// costs the process while nothing plays.
//
//   tone_latency [tunes] [server]
//     tunes   default 10; each after 0.3 to 3 s of silence: the speaker's stream
//             still runs into some and has been paused before the others
//     server  pulse (default), pipewire-pulse or pipewire-native
//     layout  the stream's periods, as "3x5" (three of 5 ms); default as the program
// With KLAVIATURA_SOUND=pipewire the floor is measured beside, through the same
// recorder after the tunes: clicks written into an empty stream of the program's own.
#include <alsa/asoundlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/bench_server.h"
#include "bench/audio/pipewire_click.h"
#include "bench/audio/timed_monitor_recorder.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/signal_analysis.h"
#include "sound/testing/tune_notes.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

constexpr int kFloorClicks = 10;

void Quiet(const char*, int, const char*, int, const char*, ...) {}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Main(int tunes, const std::string& serverName, const std::string& layout) {
  snd_lib_error_set_handler(Quiet);
  BenchServer server;
  if (!server.Start(serverName)) return 1;
  setenv("PULSE_SOURCE", "cap.monitor", 1);
  TimedMonitorRecorder recorder;
  MonotonicTickClock clock;
  AudioSpeaker speaker(clock, OptionsOfLayout(layout));
  TunePlayer player(clock, speaker);
  while (!speaker.DeviceOpen()) std::this_thread::sleep_for(1ms);

  // What the speaker costs while nothing plays, before the recorder runs.
  std::this_thread::sleep_for(3s);
  const double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(3s);
  const double idleCpu = (CpuSeconds() - cpuBefore) / 3.0;
  if (!recorder.Open()) {
    std::puts("cannot record the monitor");
    return 1;
  }
  // A new stream's account of its timing is off by up to a tenth of a second for
  // its first seconds: let both settle.
  player.PlayTune("P4");
  std::this_thread::sleep_for(5s);

  const char* const kTunes[] = {"L15N6N3", "O4L13EFGA.GA.", "o3l10aeaeag#g#"};
  std::vector<double> firstTickNanoseconds;
  for (int i = 0; i < tunes; ++i) {
    const Tick before = clock.Now();
    player.PlayTune(kTunes[i % 3]);
    firstTickNanoseconds.push_back(static_cast<double>(NanosecondsOf(clock.TimeOf(before + 1))));
    player.WaitTuneIdle();
    // Idle pauses of different lengths, so the ticks fall on all phases of the
    // stream's periods; every third one long enough for the stream to be paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 1 ? 3000 : 300 + 37 * (i % 10)));
  }
  std::this_thread::sleep_for(300ms);
  std::vector<double> clickNanoseconds;
  const char* backend = std::getenv("KLAVIATURA_SOUND");
  if (backend != nullptr && std::string(backend) == "pipewire") {
    const std::vector<std::int16_t> click = Click();
    for (int i = 0; i < kFloorClicks; ++i) {
      const auto device = OpenEmptyPipeWireStream();
      const std::int64_t at = device == nullptr ? -1 : WriteClick(*device, click);
      if (at >= 0) clickNanoseconds.push_back(static_cast<double>(at));
      std::this_thread::sleep_for(300ms);
    }
  }

  const auto samples = recorder.Samples();
  const auto tones = FindTones(samples, kToneAmplitude, Frames(400));
  std::vector<double> latencies;
  double worstSilenceError = 0.0;
  std::size_t silencesJudged = 0;
  for (std::size_t t = 0; t < firstTickNanoseconds.size(); ++t) {
    const double tickTime = firstTickNanoseconds[t];
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const double heard = recorder.NanosecondsOfFrame(tones[i].onset);
      if (heard <= tickTime - 5e6) continue;
      latencies.push_back((heard - tickTime) / 1e6);
      const std::vector<Tick> silences = SilencesBetween(NotesOfTune(kTunes[t % 3]));
      for (std::size_t k = 0; k < silences.size() && i + k + 1 < tones.size(); ++k) {
        const double heardSilence = tones[i + k + 1].onset - tones[i + k].end;
        const double wanted = SampleOfTick(silences[k], 0, Frames(0)).Value();
        const double error = std::fabs(heardSilence - wanted) / 48.0;
        if (error > 1.0) {
          std::printf("tune %zu, silence %zu: %.2f ms instead of %.2f ms\n", t + 1, k + 1,
                      heardSilence / 48.0, wanted / 48.0);
        }
        worstSilenceError = std::max(worstSilenceError, error);
        ++silencesJudged;
      }
      break;
    }
  }
  if (latencies.empty()) {
    std::puts("no tone was recorded");
    return 1;
  }
  std::printf("stream of %lld frames in periods of %lld\n",
              static_cast<long long>(speaker.BufferFrames().Count()),
              static_cast<long long>(speaker.PeriodFrames().Count()));
  std::printf("tick to sound, %zu tunes:", latencies.size());
  for (const double latency : latencies) std::printf(" %.2f", latency);
  std::sort(latencies.begin(), latencies.end());
  std::printf(" ms\nmedian %.2f ms, worst %.2f ms\n", latencies[latencies.size() / 2],
              latencies.back());
  std::printf("largest silence error over %zu silences: %.2f ms\n", silencesJudged,
              worstSilenceError);
  std::printf("idle, stream paused: %.3f %% of a core\n", idleCpu * 100.0);
  // Each click is the first tone heard after its write, past the tunes' tones.
  std::vector<double> floors;
  std::size_t next = 0;
  for (const double at : clickNanoseconds) {
    for (; next < tones.size(); ++next) {
      const double heard = recorder.NanosecondsOfFrame(tones[next].onset);
      if (heard <= at - 5e6) continue;
      floors.push_back((heard - at) / 1e6);
      ++next;
      break;
    }
  }
  if (!floors.empty()) {
    std::sort(floors.begin(), floors.end());
    std::printf(
        "floor beside, a click into an empty stream, %zu of %zu clicks: median %.2f ms, "
        "least %.2f ms, most %.2f ms\n",
        floors.size(), clickNanoseconds.size(), floors[floors.size() / 2], floors.front(),
        floors.back());
  }
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  return klaviatura::Main(argc > 1 ? std::atoi(argv[1]) : 10, argc > 2 ? argv[2] : "pulse",
                          argc > 3 ? argv[3] : "");
}

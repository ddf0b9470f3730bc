// What the sound server itself adds to the latency: a click written into an empty,
// newly started stream, timed from the write to its first edge at the sink's
// monitor. The program's latency is this floor plus what waits ahead of a run's
// first sample in its stream's buffer.
//
//   server_floor [clicks] [server]
//     clicks  default 30, each in a stream of its own, 300 ms apart
//     server  pulse (default), pipewire-pulse or pipewire-native
// With KLAVIATURA_SOUND=pulse the click goes into a PulseAudio stream of the
// program's own backend instead of ALSA's, with a buffer of just the click. With
// KLAVIATURA_SOUND=pipewire it goes into a PipeWire stream of the program's own with
// the program's layout, one that already takes part in the graph and has run dry,
// so that the graph runs at the program's cycle and the click waits for nothing but
// the next cycle.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "bench/audio/bench_server.h"
#include "bench/audio/pipewire_click.h"
#include "bench/audio/timed_monitor_recorder.h"
#include "sound/backends/server_outputs.h"
#include "sound/core/tone_renderer.h"
#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// A playback stream with the smallest buffer the device gives, started by its first
// frame, so that a click goes to the server at once.
snd_pcm_t* OpenClickStream() {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1,
                         5000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  snd_pcm_sw_params_t* params = nullptr;
  snd_pcm_sw_params_alloca(&params);
  snd_pcm_sw_params_current(pcm, params);
  snd_pcm_sw_params_set_start_threshold(pcm, params, 1);
  snd_pcm_sw_params(pcm, params);
  return pcm;
}

int Main(int clicks, const std::string& serverName) {
  snd_lib_error_set_handler(Quiet);
  BenchServer server;
  if (!server.Start(serverName)) return 1;
  setenv("PULSE_SOURCE", "cap.monitor", 1);
  TimedMonitorRecorder recorder;
  if (!recorder.Open()) {
    std::puts("cannot record the monitor");
    return 1;
  }
  // The recorder's account of its timing settles over its first seconds.
  std::this_thread::sleep_for(5s);

  const std::vector<std::int16_t> click = Click();
  std::vector<double> written;
  const char* backend = std::getenv("KLAVIATURA_SOUND");
  const std::string own = backend == nullptr ? "" : backend;
  for (int i = 0; own == "pipewire" ? i < clicks : false; ++i) {
    const auto device = OpenEmptyPipeWireStream();
    const std::int64_t at = device == nullptr ? -1 : WriteClick(*device, click);
    if (at < 0) {
      std::puts("cannot write a click into a stream");
      return 1;
    }
    written.push_back(static_cast<double>(at));
    std::this_thread::sleep_for(300ms);
    device->Close();
  }
  for (int i = 0; own == "pulse" ? i < clicks : false; ++i) {
    const ServerStreamLayout layout{static_cast<int>(click.size()), static_cast<int>(click.size())};
    const auto device = MakePulseOutput(layout);
    if (device->Open(ConfigReload::Keep) < 0) {
      std::puts("cannot open a stream");
      return 1;
    }
    written.push_back(static_cast<double>(MonotonicNanoseconds()));
    // The click fills the stream's buffer, which starts it.
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(click.size());) {
      const std::int64_t taken =
          device->Write(click.data() + at, Frames(static_cast<std::int64_t>(click.size()) - at))
              .Count();
      if (taken > 0)
        at += taken;
      else
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(300ms);
    device->Close();
  }
  for (int i = 0; own != "pulse" && own != "pipewire" ? i < clicks : false; ++i) {
    snd_pcm_t* pcm = OpenClickStream();
    if (pcm == nullptr) {
      std::puts("cannot open a stream");
      return 1;
    }
    written.push_back(static_cast<double>(MonotonicNanoseconds()));
    snd_pcm_writei(pcm, click.data(), click.size());
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    std::this_thread::sleep_for(300ms);
  }
  std::this_thread::sleep_for(300ms);

  const auto samples = recorder.Samples();
  const auto tones = FindTones(samples, kToneAmplitude, Frames(400));
  std::vector<double> floors;
  std::size_t next = 0;
  for (const double at : written) {
    for (; next < tones.size(); ++next) {
      const double heard = recorder.NanosecondsOfFrame(tones[next].onset);
      if (heard <= at - 5e6) continue;
      floors.push_back((heard - at) / 1e6);
      ++next;
      break;
    }
  }
  if (floors.empty()) {
    std::puts("no click was recorded");
    return 1;
  }
  std::printf("write to monitor, %zu of %zu clicks:", floors.size(), written.size());
  for (const double floor : floors) std::printf(" %.2f", floor);
  std::sort(floors.begin(), floors.end());
  std::printf(" ms\nmedian %.2f ms, least %.2f ms, most %.2f ms\n", floors[floors.size() / 2],
              floors.front(), floors.back());
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  return klaviatura::Main(argc > 1 ? std::atoi(argv[1]) : 30, argc > 2 ? argv[2] : "pulse");
}

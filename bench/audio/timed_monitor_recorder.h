// A recorder of the private server's sink monitor for the benchmarks, through the
// pulse plugin with monotonic timestamps, so that each recorded frame can be given
// the monotonic time at which the sink played it. PULSE_SOURCE must name the monitor.
#pragma once

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace klaviatura {

// Records the monitor and keeps, for each read, where the stream said it was, so a
// recorded frame can be given its monotonic time.
class TimedMonitorRecorder {
 public:
  bool Open() {
    if (snd_pcm_open(&pcm_, "pulse", SND_PCM_STREAM_CAPTURE, 0) < 0) return false;
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1,
                           10000) < 0) {
      return false;
    }
    snd_pcm_sw_params_t* params = nullptr;
    snd_pcm_sw_params_alloca(&params);
    snd_pcm_sw_params_current(pcm_, params);
    snd_pcm_sw_params_set_tstamp_mode(pcm_, params, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(pcm_, params, SND_PCM_TSTAMP_TYPE_MONOTONIC);
    snd_pcm_sw_params(pcm_, params);
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~TimedMonitorRecorder() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }
  // The monotonic time of frame `frame`, from the median of the stream's accounts
  // given within half a second of it (a new stream's first accounts are off while
  // it gets going).
  double NanosecondsOfFrame(double frame) {
    std::lock_guard lock(mutex_);
    std::vector<double> origins;
    for (const auto& [at, origin] : origins_) {
      if (std::fabs(at - frame) < 24000.0) origins.push_back(origin);
    }
    if (origins.empty()) return 0.0;
    std::nth_element(origins.begin(), origins.begin() + static_cast<long>(origins.size() / 2),
                     origins.end());
    return origins[origins.size() / 2] + frame * 1e9 / 48000.0;
  }
  std::vector<std::int16_t> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }

 private:
  // The status is made once: one made with snd_pcm_status_alloca in the loop would
  // stay on the stack until the thread's function returns, and a few minutes of
  // reads outgrow any thread's stack.
  void Run() {
    std::vector<std::int16_t> block(240);
    snd_pcm_status_t* status = nullptr;
    if (snd_pcm_status_malloc(&status) < 0) return;
    while (!stopping_) {
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, block.data(), block.size());
      if (got < 0) {
        snd_pcm_recover(pcm_, static_cast<int>(got), 1);
        continue;
      }
      std::lock_guard lock(mutex_);
      samples_.insert(samples_.end(), block.begin(), block.begin() + got);
      if (snd_pcm_status(pcm_, status) < 0) continue;
      snd_htimestamp_t stamp{};
      snd_pcm_status_get_htstamp(status, &stamp);
      // The frame being recorded at the stamp is the next to read plus the delay.
      const double frame = static_cast<double>(samples_.size()) +
                           static_cast<double>(snd_pcm_status_get_delay(status));
      const double at =
          static_cast<double>(stamp.tv_sec) * 1e9 + static_cast<double>(stamp.tv_nsec);
      if (at > 0) origins_.emplace_back(frame, at - frame * 1e9 / 48000.0);
    }
    snd_pcm_status_free(status);
  }

  snd_pcm_t* pcm_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<std::pair<double, double>> origins_;
};

}  // namespace klaviatura

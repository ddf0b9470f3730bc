#include "sound/backends/alsa_output.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/monotonic_time.h"
#include "base/system_time.h"
#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

// alsa-lib's calls, found in the library when a device is first opened: a process
// that never opens one (AUDIODEV=null, or a sound server's own stream) maps none of
// it, nor the plugins its configuration loads.
#define KLAVIATURA_ALSA_CALLS(X)            \
  X(snd_lib_error_set_handler)              \
  X(snd_config_update_free_global)          \
  X(snd_pcm_open)                           \
  X(snd_pcm_close)                          \
  X(snd_pcm_hw_params_sizeof)               \
  X(snd_pcm_hw_params_any)                  \
  X(snd_pcm_hw_params_set_rate_resample)    \
  X(snd_pcm_hw_params_set_access)           \
  X(snd_pcm_hw_params_set_format)           \
  X(snd_pcm_hw_params_set_channels)         \
  X(snd_pcm_hw_params_set_rate)             \
  X(snd_pcm_hw_params_set_buffer_time_near) \
  X(snd_pcm_hw_params_set_periods_near)     \
  X(snd_pcm_hw_params)                      \
  X(snd_pcm_set_params)                     \
  X(snd_pcm_get_params)                     \
  X(snd_pcm_sw_params_sizeof)               \
  X(snd_pcm_sw_params_current)              \
  X(snd_pcm_sw_params_set_tstamp_mode)      \
  X(snd_pcm_sw_params_set_tstamp_type)      \
  X(snd_pcm_sw_params_set_avail_min)        \
  X(snd_pcm_sw_params_set_start_threshold)  \
  X(snd_pcm_sw_params)                      \
  X(snd_pcm_avail_update)                   \
  X(snd_pcm_writei)                         \
  X(snd_pcm_recover)                        \
  X(snd_pcm_state)                          \
  X(snd_pcm_pause)                          \
  X(snd_pcm_drop)                           \
  X(snd_pcm_prepare)                        \
  X(snd_pcm_status_sizeof)                  \
  X(snd_pcm_status)                         \
  X(snd_pcm_status_get_htstamp)             \
  X(snd_pcm_status_get_delay)               \
  X(snd_pcm_status_get_avail)               \
  X(snd_pcm_status_get_state)               \
  X(snd_pcm_poll_descriptors)               \
  X(snd_pcm_poll_descriptors_revents)

struct AlsaLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the second is a declarator.
#define KLAVIATURA_DECLARE(name) decltype(&::name) name = nullptr;
  KLAVIATURA_ALSA_CALLS(KLAVIATURA_DECLARE)
#undef KLAVIATURA_DECLARE
  bool loaded = false;
};

void QuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

const AlsaLibrary& Library() {
  static const AlsaLibrary library = [] {
    AlsaLibrary found;
    // Never closed: a thread may be left inside it at the program's end.
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return found;
    bool all = true;
#define KLAVIATURA_RESOLVE(name)                                             \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name)); \
  all = all && found.name != nullptr;
    KLAVIATURA_ALSA_CALLS(KLAVIATURA_RESOLVE)
#undef KLAVIATURA_RESOLVE
    // Nothing the library says may land on the trainer's screen.
    if (all) found.snd_lib_error_set_handler(QuietErrorHandler);
    found.loaded = all;
    return found;
  }();
  return library;
}

#undef KLAVIATURA_ALSA_CALLS

// Room for one of alsa-lib's opaque parameter blocks, sized by the library.
std::vector<std::uint64_t> Block(std::size_t bytes) {
  return std::vector<std::uint64_t>(bytes / sizeof(std::uint64_t) + 1, 0);
}

// The buffer of the layout asked in as few periods as the device allows, two at best
// (the pulse plugin wants three): the audio thread writes a period at a time, so it
// wakes once per period, and the fewer and larger the periods, the fewer the
// wake-ups (a sound server's plugin thread wakes once per period too).
int SetHardware(const AlsaLibrary& alsa, snd_pcm_t* pcm, PeriodLayout layout) {
  auto block = Block(alsa.snd_pcm_hw_params_sizeof());
  auto* params = reinterpret_cast<snd_pcm_hw_params_t*>(block.data());
  int result = alsa.snd_pcm_hw_params_any(pcm, params);
  if (result >= 0) result = alsa.snd_pcm_hw_params_set_rate_resample(pcm, params, 1);
  if (result >= 0)
    result = alsa.snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (result >= 0) result = alsa.snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16);
  if (result >= 0) result = alsa.snd_pcm_hw_params_set_channels(pcm, params, 1);
  if (result >= 0)
    result = alsa.snd_pcm_hw_params_set_rate(pcm, params, static_cast<unsigned>(kSampleRate), 0);
  unsigned bufferMicroseconds = layout.bufferMicroseconds;
  if (result >= 0)
    result = alsa.snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferMicroseconds, nullptr);
  unsigned periods = layout.periods;
  if (result >= 0) result = alsa.snd_pcm_hw_params_set_periods_near(pcm, params, &periods, nullptr);
  if (result >= 0) result = alsa.snd_pcm_hw_params(pcm, params);
  return result;
}

int SetSoftware(const AlsaLibrary& alsa, snd_pcm_t* pcm, snd_pcm_uframes_t bufferFrames,
                snd_pcm_uframes_t periodFrames) {
  auto block = Block(alsa.snd_pcm_sw_params_sizeof());
  auto* params = reinterpret_cast<snd_pcm_sw_params_t*>(block.data());
  int result = alsa.snd_pcm_sw_params_current(pcm, params);
  if (result < 0) return result;
  // Without these, the timestamps in the stream's status are wall-clock time.
  if ((result = alsa.snd_pcm_sw_params_set_tstamp_mode(pcm, params, SND_PCM_TSTAMP_ENABLE)) < 0)
    return result;
  if ((result = alsa.snd_pcm_sw_params_set_tstamp_type(pcm, params,
                                                       SND_PCM_TSTAMP_TYPE_MONOTONIC)) < 0) {
    return result;
  }
  if ((result = alsa.snd_pcm_sw_params_set_avail_min(pcm, params, periodFrames)) < 0) return result;
  // The stream starts once its buffer is full, as it would under snd_pcm_set_params.
  if ((result = alsa.snd_pcm_sw_params_set_start_threshold(
           pcm, params, bufferFrames / periodFrames * periodFrames)) < 0) {
    return result;
  }
  return alsa.snd_pcm_sw_params(pcm, params);
}

}  // namespace

PeriodLayout SessionLayout() {
  const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
  if (folder == nullptr || folder[0] == '\0') folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] == '\0') return {};
  const char* remote = std::getenv("PIPEWIRE_REMOTE");
  const std::string socket = std::string(folder) + "/" +
                             ((remote != nullptr && remote[0] != '\0') ? remote : "pipewire-0");
  struct stat found {};
  if (stat(socket.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) return kPipeWireLayout;
  return {};
}

const char* AudioDeviceName() {
  const char* named = std::getenv("AUDIODEV");
  return (named != nullptr && named[0] != '\0') ? named : "default";
}

AlsaOutput::~AlsaOutput() { Close(); }

int AlsaOutput::Open(ConfigReload reload) {
  Close();
  if (!Library().loaded) return -ENOENT;
  if (reload == ConfigReload::Reload) Library().snd_config_update_free_global();
  snd_pcm_t* pcm = nullptr;
  int result =
      Library().snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (result < 0) return result;
  if (SetHardware(Library(), pcm, layout_) < 0) {
    // A device that refuses these gets what alsa-lib chooses for the latency (four
    // periods, as a rule).
    result = Library().snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                          static_cast<unsigned>(kSampleRate), 1,
                                          layout_.bufferMicroseconds);
  }
  snd_pcm_uframes_t bufferFrames = 0;
  snd_pcm_uframes_t periodFrames = 0;
  if (result >= 0) result = Library().snd_pcm_get_params(pcm, &bufferFrames, &periodFrames);
  if (result >= 0 && (periodFrames == 0 || bufferFrames < periodFrames)) result = -EINVAL;
  if (result >= 0) result = SetSoftware(Library(), pcm, bufferFrames, periodFrames);
  if (result < 0) {
    Library().snd_pcm_close(pcm);
    return result;
  }
  pcm_ = pcm;
  periodFrames_ = Frames(static_cast<std::int64_t>(periodFrames));
  bufferFrames_ = Frames(static_cast<std::int64_t>(bufferFrames));
  return 0;
}

void AlsaOutput::Close() {
  if (pcm_ == nullptr) return;
  Library().snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

Frames AlsaOutput::Available() { return Frames(Library().snd_pcm_avail_update(pcm_)); }

Frames AlsaOutput::Write(const std::int16_t* samples, Frames frames) {
  return Frames(
      Library().snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames.Count())));
}

int AlsaOutput::Recover(int error) { return Library().snd_pcm_recover(pcm_, error, 1); }

// A device that cannot pause (ALSA's null device) is stopped instead: what it drops
// is silence, and it stays ready, not running, until the next write fills it.
int AlsaOutput::Pause() {
  if (Library().snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING &&
      Library().snd_pcm_pause(pcm_, 1) == 0)
    return 0;
  const int result = Library().snd_pcm_drop(pcm_);
  return result < 0 ? result : Library().snd_pcm_prepare(pcm_);
}

int AlsaOutput::Resume() {
  if (Library().snd_pcm_state(pcm_) != SND_PCM_STATE_PAUSED) return 0;
  return Library().snd_pcm_pause(pcm_, 0);
}

int AlsaOutput::Status(DeviceStatus& status) {
  const MonotonicTime before = MonotonicClock::now();
  auto block = Block(Library().snd_pcm_status_sizeof());
  auto* raw = reinterpret_cast<snd_pcm_status_t*>(block.data());
  const int result = Library().snd_pcm_status(pcm_, raw);
  const MonotonicTime after = MonotonicClock::now();
  if (result < 0) return result;
  snd_htimestamp_t stamp{};
  Library().snd_pcm_status_get_htstamp(raw, &stamp);
  const MonotonicTime stamped = MonotonicTimeOf(stamp);
  // A stream that has not started, or a plugin that keeps no stamp, gives 0 or a
  // stale time: the moment of the query is then the best there is.
  status.time = (stamped >= before - std::chrono::milliseconds(20) && stamped <= after)
                    ? stamped
                    : before + (after - before) / 2;
  status.delayFrames = Frames(Library().snd_pcm_status_get_delay(raw));
  status.availableFrames =
      Frames(static_cast<std::int64_t>(Library().snd_pcm_status_get_avail(raw)));
  status.running = Library().snd_pcm_status_get_state(raw) == SND_PCM_STATE_RUNNING;
  return 0;
}

int AlsaOutput::WakeDescriptors(pollfd* descriptors, int capacity) {
  const int count =
      Library().snd_pcm_poll_descriptors(pcm_, descriptors, static_cast<unsigned>(capacity));
  return count < 0 ? 0 : count;
}

void AlsaOutput::TakeWake(pollfd* descriptors, int count) {
  unsigned short events = 0;
  Library().snd_pcm_poll_descriptors_revents(pcm_, descriptors, static_cast<unsigned>(count),
                                             &events);
}

}  // namespace klaviatura

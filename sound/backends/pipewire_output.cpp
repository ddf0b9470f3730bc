// A PipeWire playback stream of the program's own, through libpipewire. The
// library's thread loop talks to the server and its real-time data thread calls the
// stream's process callback once per graph cycle; the callback takes the cycle's
// samples from a ring that the audio thread fills, and notes where the stream is
// heard. Nothing the audio thread calls waits for the server: the ring is shared
// through atomics alone, and the loop's lock, taken only to start or stop the
// stream, is never held across a call to the server.
//
// As an ALSA stream does, the stream starts once its ring is full and, after the
// ring ran dry in a cycle, plays silence until it is full again. It asks the graph
// for cycles of one period (its node latency), and it takes part in the graph only
// while it plays: made inactive, and again inactive while paused, so an idle stream
// costs the server nothing.
//
// What the stream holds ahead of what is heard is its ring and the cycle the graph
// plays, which the data thread took from the ring at the cycle's start: its room is
// the buffer less both. A running stream of two periods thus keeps one in the ring
// (a cycle takes the whole of it, and the audio thread has the cycle to write the
// next), where a stream that starts, with no cycle of its own played yet, takes a
// whole buffer. The room comes in steps, a cycle's at a time, each signalled on the
// stream's eventfd.
#include <dlfcn.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/backends/server_outputs.h"
#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

#define KLAVIATURA_PIPEWIRE_CALLS(X) \
  X(pw_init)                         \
  X(pw_thread_loop_new)              \
  X(pw_thread_loop_destroy)          \
  X(pw_thread_loop_start)            \
  X(pw_thread_loop_stop)             \
  X(pw_thread_loop_lock)             \
  X(pw_thread_loop_unlock)           \
  X(pw_thread_loop_wait)             \
  X(pw_thread_loop_signal)           \
  X(pw_thread_loop_get_loop)         \
  X(pw_properties_new)               \
  X(pw_stream_new_simple)            \
  X(pw_stream_connect)               \
  X(pw_stream_destroy)               \
  X(pw_stream_get_state)             \
  X(pw_stream_set_active)            \
  X(pw_stream_dequeue_buffer)        \
  X(pw_stream_queue_buffer)          \
  X(pw_stream_get_time_n)

// libpipewire's calls, found in the library once it is first wanted.
struct PipeWireLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the second is a declarator.
#define KLAVIATURA_DECLARE(name) decltype(&::name) name = nullptr;
  KLAVIATURA_PIPEWIRE_CALLS(KLAVIATURA_DECLARE)
#undef KLAVIATURA_DECLARE
  bool loaded = false;
};

const PipeWireLibrary& Library() {
  static const PipeWireLibrary library = [] {
    PipeWireLibrary found;
    // Never closed: the library's threads may outlive any one stream.
    void* handle = dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return found;
    bool all = true;
#define KLAVIATURA_RESOLVE(name)                                             \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name)); \
  all = all && found.name != nullptr;
    KLAVIATURA_PIPEWIRE_CALLS(KLAVIATURA_RESOLVE)
#undef KLAVIATURA_RESOLVE
    if (all) found.pw_init(nullptr, nullptr);
    found.loaded = all;
    return found;
  }();
  return library;
}

#undef KLAVIATURA_PIPEWIRE_CALLS

constexpr std::int64_t kBytesPerFrame = 2;

class PipeWireOutput final : public AudioDevice {
 public:
  explicit PipeWireOutput(ServerStreamLayout layout) : layout_(layout) {}
  ~PipeWireOutput() override {
    Close();
    if (roomSignal_ >= 0) close(roomSignal_);
  }
  PipeWireOutput(const PipeWireOutput&) = delete;
  PipeWireOutput& operator=(const PipeWireOutput&) = delete;

  int Open(ConfigReload reload) override;
  void Close() override;
  Frames PeriodFrames() const override { return Frames(periodFrames_); }
  Frames BufferFrames() const override { return Frames(bufferFrames_); }
  Frames Available() override;
  Frames Write(const std::int16_t* samples, Frames frames) override;
  int Recover(int error) override;
  int Pause() override;
  int Resume() override;
  int Status(DeviceStatus& status) override;
  int WakeDescriptors(pollfd* descriptors, int capacity) override;
  void TakeWake(pollfd* descriptors, int count) override;
  bool SignalsEachRoom() const override { return true; }

 private:
  static void OnStateChanged(void* self, pw_stream_state old, pw_stream_state state,
                             const char* error);
  static void OnProcess(void* self);
  int Connect();
  // 0 while the stream is there, -EPIPE after the ring ran dry, or -EIO once the
  // stream or the server has gone.
  int Health() const;
  // Makes the stream take part in the graph or leave it.
  void SetActive(bool active);
  // What the ring takes, `written` frames having been written.
  std::int64_t Room(std::int64_t written) const {
    // The data thread notes what it plays before it moves `read_`: a cycle seen
    // half-way counts its frames twice, which only makes the room smaller.
    const std::int64_t read = read_.load(std::memory_order_acquire);
    return bufferFrames_ - (written - read) - playing_.load(std::memory_order_relaxed);
  }
  // Where the stream was heard at the latest cycle, published by the data thread.
  void Publish(std::int64_t nanoseconds, std::int64_t heard);
  bool Published(std::int64_t& nanoseconds, std::int64_t& heard);

  const ServerStreamLayout layout_;
  const PipeWireLibrary* pw_ = nullptr;
  pw_thread_loop* loop_ = nullptr;
  pw_stream* stream_ = nullptr;
  pw_stream_events events_{};
  std::int64_t periodFrames_ = 0;
  std::int64_t bufferFrames_ = 0;
  // Made ready by the library's thread whenever the stream has taken samples.
  const int roomSignal_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  // The ring: the audio thread alone moves `written_`, the data thread `read_`.
  std::vector<std::int16_t> ring_;
  std::atomic<std::int64_t> written_{0};
  std::atomic<std::int64_t> read_{0};
  // What the graph plays of the ring in the latest cycle: the frames the data thread
  // took then; none while the stream takes no part in the graph.
  std::atomic<std::int64_t> playing_{0};
  // Whether the data thread takes the ring's samples (set once the ring is full,
  // cleared by the data thread when it ran dry).
  std::atomic<bool> started_{false};
  std::atomic<bool> underflow_{false};
  // Set by the loop's thread.
  std::atomic<bool> failed_{false};
  std::atomic<bool> ready_{false};
  // Only the audio thread's.
  bool active_ = false;
  bool paused_ = false;
  bool underrun_ = false;
  std::int64_t activatedAt_ = 0;

  // The latest cycle's time and the ring position heard then.
  std::mutex cycleLock_;
  bool cyclePublished_ = false;
  std::int64_t cycleNanoseconds_ = 0;
  std::int64_t cycleHeard_ = 0;
};

void PipeWireOutput::OnStateChanged(void* self, pw_stream_state, pw_stream_state state,
                                    const char*) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
    output.failed_.store(true);
  }
  if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
    output.ready_.store(true);
  }
  output.pw_->pw_thread_loop_signal(output.loop_, false);
}

void Signal(int descriptor);

void PipeWireOutput::OnProcess(void* self) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  const PipeWireLibrary& pw = *output.pw_;
  pw_time time{};
  const bool timed = pw.pw_stream_get_time_n(output.stream_, &time, sizeof time) == 0;
  pw_buffer* buffer = pw.pw_stream_dequeue_buffer(output.stream_);
  if (buffer == nullptr) return;
  spa_data& data = buffer->buffer->datas[0];
  if (data.data == nullptr) {
    pw.pw_stream_queue_buffer(output.stream_, buffer);
    return;
  }
  std::int64_t frames = data.maxsize / kBytesPerFrame;
  if (buffer->requested != 0)
    frames = std::min(frames, static_cast<std::int64_t>(buffer->requested));
  auto* samples = static_cast<std::int16_t*>(data.data);
  const std::int64_t read = output.read_.load(std::memory_order_relaxed);
  std::int64_t taken = 0;
  if (output.started_.load(std::memory_order_acquire)) {
    const std::int64_t written = output.written_.load(std::memory_order_acquire);
    taken = std::min(frames, written - read);
    const auto size = static_cast<std::int64_t>(output.ring_.size());
    for (std::int64_t done = 0; done < taken;) {
      const std::int64_t at = (read + done) % size;
      const std::int64_t piece = std::min(taken - done, size - at);
      std::memcpy(samples + done, output.ring_.data() + at,
                  static_cast<std::size_t>(piece * kBytesPerFrame));
      done += piece;
    }
    if (taken < frames) {
      output.started_.store(false, std::memory_order_relaxed);
      output.underflow_.store(true, std::memory_order_release);
    }
  }
  std::fill(samples + taken, samples + frames, std::int16_t{0});
  if (timed && time.rate.denom != 0) {
    // What the graph holds ahead of the device, in frames at the stream's rate.
    const std::int64_t ahead = FramesInPeriods(time.delay, time.rate.num, time.rate.denom).Count() +
                               static_cast<std::int64_t>(time.queued) / kBytesPerFrame +
                               static_cast<std::int64_t>(time.buffered);
    output.Publish(time.now, read - ahead);
  }
  output.playing_.store(taken, std::memory_order_relaxed);
  output.read_.store(read + taken, std::memory_order_release);
  data.chunk->offset = 0;
  data.chunk->stride = kBytesPerFrame;
  data.chunk->size = static_cast<std::uint32_t>(frames * kBytesPerFrame);
  pw.pw_stream_queue_buffer(output.stream_, buffer);
  if (taken > 0) Signal(output.roomSignal_);
}

// The data thread never waits for the lock: a cycle that finds it held leaves its
// account to the next one.
void PipeWireOutput::Publish(std::int64_t nanoseconds, std::int64_t heard) {
  if (!cycleLock_.try_lock()) return;
  cycleNanoseconds_ = nanoseconds;
  cycleHeard_ = heard;
  cyclePublished_ = true;
  cycleLock_.unlock();
}

bool PipeWireOutput::Published(std::int64_t& nanoseconds, std::int64_t& heard) {
  std::lock_guard lock(cycleLock_);
  nanoseconds = cycleNanoseconds_;
  heard = cycleHeard_;
  return cyclePublished_;
}

int PipeWireOutput::Open(ConfigReload) {
  Close();
  pw_ = &Library();
  if (!pw_->loaded) return -ENOENT;
  loop_ = pw_->pw_thread_loop_new("speaker-pipewire", nullptr);
  if (loop_ == nullptr) return -ENOMEM;
  const int result = Connect();
  if (result < 0) Close();
  return result;
}

int PipeWireOutput::Connect() {
  ring_.assign(static_cast<std::size_t>(layout_.bufferFrames), 0);
  written_.store(0);
  read_.store(0);
  playing_.store(0);
  started_.store(false);
  underflow_.store(false);
  failed_.store(false);
  ready_.store(false);
  {
    std::lock_guard lock(cycleLock_);
    cyclePublished_ = false;
  }
  active_ = false;
  paused_ = false;
  underrun_ = false;
  events_ = {};
  events_.version = PW_VERSION_STREAM_EVENTS;
  events_.state_changed = OnStateChanged;
  events_.process = OnProcess;
  const std::string latency =
      std::to_string(layout_.periodFrames) + "/" + std::to_string(kSampleRate);
  pw_properties* properties = pw_->pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
      PW_KEY_NODE_LATENCY, latency.c_str(), PW_KEY_APP_NAME, "klaviatura", nullptr);
  if (pw_->pw_thread_loop_start(loop_) < 0) return -EAGAIN;
  pw_->pw_thread_loop_lock(loop_);
  stream_ = pw_->pw_stream_new_simple(pw_->pw_thread_loop_get_loop(loop_), "tunes", properties,
                                      &events_, this);
  int result = stream_ == nullptr ? -ECONNREFUSED : 0;
  if (result == 0) {
    std::array<std::uint8_t, 1024> space{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, space.data(), static_cast<std::uint32_t>(space.size()));
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16;
    format.rate = static_cast<std::uint32_t>(kSampleRate);
    format.channels = 1;
    format.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const spa_pod* parameters[1] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_INACTIVE |
                                     PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_->pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0) {
      result = -ECONNREFUSED;
    }
  }
  while (result == 0 && !ready_.load() && !failed_.load()) pw_->pw_thread_loop_wait(loop_);
  if (result == 0 && failed_.load()) result = -ECONNREFUSED;
  pw_->pw_thread_loop_unlock(loop_);
  if (result < 0) return result;
  bufferFrames_ = layout_.bufferFrames;
  periodFrames_ = layout_.periodFrames;
  return 0;
}

void PipeWireOutput::Close() {
  if (loop_ == nullptr) return;
  if (stream_ != nullptr) {
    pw_->pw_thread_loop_lock(loop_);
    pw_->pw_stream_destroy(stream_);
    stream_ = nullptr;
    pw_->pw_thread_loop_unlock(loop_);
  }
  pw_->pw_thread_loop_stop(loop_);
  pw_->pw_thread_loop_destroy(loop_);
  loop_ = nullptr;
  periodFrames_ = 0;
  bufferFrames_ = 0;
}

int PipeWireOutput::Health() const {
  if (loop_ == nullptr || stream_ == nullptr) return -EBADF;
  if (failed_.load()) return -EIO;
  return underrun_ ? -EPIPE : 0;
}

void PipeWireOutput::SetActive(bool active) {
  if (active == active_) return;
  // A cycle from before is no account of the stream from now on.
  // An inactive stream plays none of its ring: the graph takes it again from its next
  // cycle on.
  if (active) {
    activatedAt_ = MonotonicNanoseconds();
    playing_.store(0);
  }
  pw_->pw_thread_loop_lock(loop_);
  pw_->pw_stream_set_active(stream_, active);
  pw_->pw_thread_loop_unlock(loop_);
  active_ = active;
}

Frames PipeWireOutput::Available() {
  if (underflow_.exchange(false, std::memory_order_acquire)) underrun_ = true;
  const int health = Health();
  if (health < 0) return FramesError(health);
  return Frames(Room(written_.load()));
}

Frames PipeWireOutput::Write(const std::int16_t* samples, Frames frames) {
  const Frames available = Available();
  if (available < Frames(0)) return available;
  const std::int64_t room = available.Count();
  if (room == 0) return FramesError(-EAGAIN);
  const std::int64_t taken = std::min(room, frames.Count());
  const std::int64_t written = written_.load(std::memory_order_relaxed);
  const auto size = static_cast<std::int64_t>(ring_.size());
  for (std::int64_t done = 0; done < taken;) {
    const std::int64_t at = (written + done) % size;
    const std::int64_t piece = std::min(taken - done, size - at);
    std::memcpy(ring_.data() + at, samples + done,
                static_cast<std::size_t>(piece * kBytesPerFrame));
    done += piece;
  }
  written_.store(written + taken, std::memory_order_release);
  if (!started_.load(std::memory_order_relaxed) && room == taken) {
    started_.store(true, std::memory_order_release);
  }
  if (!paused_ && started_.load(std::memory_order_relaxed)) SetActive(true);
  return Frames(taken);
}

// The data thread waits for a full ring again after it ran dry.
int PipeWireOutput::Recover(int error) {
  if (error != -EPIPE) return error;
  underrun_ = false;
  return Health();
}

int PipeWireOutput::Pause() {
  const int health = Health();
  if (health < 0) return health;
  paused_ = true;
  SetActive(false);
  return 0;
}

int PipeWireOutput::Resume() {
  const int health = Health();
  if (health < 0) return health;
  paused_ = false;
  if (started_.load()) SetActive(true);
  return 0;
}

int PipeWireOutput::Status(DeviceStatus& status) {
  const int health = Health();
  if (health < 0) return health;
  const std::int64_t written = written_.load();
  const std::int64_t read = read_.load(std::memory_order_acquire);
  std::int64_t nanoseconds = 0;
  std::int64_t heard = 0;
  if (Published(nanoseconds, heard) && nanoseconds >= activatedAt_) {
    status.time = MonotonicTimeOf(nanoseconds);
    status.delayFrames = Frames(std::max<std::int64_t>(written - heard, 0));
  } else {
    status.time = MonotonicClock::now();
    status.delayFrames = Frames(written - read);
  }
  status.availableFrames = Frames(Room(written));
  status.running = started_.load() && !paused_;
  return 0;
}

int PipeWireOutput::WakeDescriptors(pollfd* descriptors, int capacity) {
  if (roomSignal_ < 0 || capacity < 1) return 0;
  descriptors[0] = {roomSignal_, POLLIN, 0};
  return 1;
}

void PipeWireOutput::TakeWake(pollfd*, int) {
  std::uint64_t count = 0;
  if (read(roomSignal_, &count, sizeof count) < 0) count = 0;
}

void Signal(int descriptor) {
  const std::uint64_t one = 1;
  if (descriptor >= 0 && write(descriptor, &one, sizeof one) < 0) return;
}

}  // namespace

std::shared_ptr<AudioDevice> MakePipeWireOutput(ServerStreamLayout layout) {
  return std::make_shared<PipeWireOutput>(layout);
}

}  // namespace klaviatura

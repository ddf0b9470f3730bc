// A PulseAudio playback stream of the program's own (also PipeWire's pulse server),
// through libpulse's asynchronous API. The library's threaded main loop is the one
// thread that talks to the server; the audio thread writes into the stream under the
// loop's lock, as much as the server has asked for, and never waits for an answer:
// a frozen server leaves every call but Open returning at once.
//
// The stream asks the server to hold the layout's buffer (its target length) and to
// ask for more a period at a time; it starts once that buffer is full (its prebuffer
// is the whole target) and, after running dry, starts again the same way, as an ALSA
// stream does. Where the stream is heard comes from the library's own interpolation
// of the server's timing reports (one asked for at most every kTimingInterval), so a
// status is read without a round trip.
//
// A pause drops the stream and what it holds (a corked stream still keeps the sink
// waking at the stream's short latency, hundreds of times a second); the connection
// to the server stays, and the next resume makes a new stream without waiting for
// it: it takes samples once the server has readied it.
//
// The server plays a new stream's first sample as soon as its buffer is full, where
// a running stream's next sample is heard only once what it holds has been played:
// a tune begun on a new stream would sound earlier than one begun on a stream that
// runs, by most of a buffer and by however long the audio thread took to write its
// first samples. So a new stream begins with silence sized to bring its first
// sound to the usual delay: the delay the running stream had after each write (by
// the server's own timing), counted from the resume or from the open.
#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/backends/server_outputs.h"
#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

#define KLAVIATURA_PULSE_CALLS(X)     \
  X(pa_threaded_mainloop_new)         \
  X(pa_threaded_mainloop_free)        \
  X(pa_threaded_mainloop_start)       \
  X(pa_threaded_mainloop_stop)        \
  X(pa_threaded_mainloop_lock)        \
  X(pa_threaded_mainloop_unlock)      \
  X(pa_threaded_mainloop_wait)        \
  X(pa_threaded_mainloop_signal)      \
  X(pa_threaded_mainloop_get_api)     \
  X(pa_context_new)                   \
  X(pa_context_connect)               \
  X(pa_context_disconnect)            \
  X(pa_context_unref)                 \
  X(pa_context_get_state)             \
  X(pa_context_set_state_callback)    \
  X(pa_stream_new)                    \
  X(pa_stream_connect_playback)       \
  X(pa_stream_disconnect)             \
  X(pa_stream_unref)                  \
  X(pa_stream_get_state)              \
  X(pa_stream_set_state_callback)     \
  X(pa_stream_set_underflow_callback) \
  X(pa_stream_set_write_callback)     \
  X(pa_stream_writable_size)          \
  X(pa_stream_write)                  \
  X(pa_stream_cork)                   \
  X(pa_stream_get_time)               \
  X(pa_stream_update_timing_info)     \
  X(pa_stream_get_buffer_attr)        \
  X(pa_operation_unref)

// libpulse's calls, found in the library once it is first wanted.
struct PulseLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the second is a declarator.
#define KLAVIATURA_DECLARE(name) decltype(&::name) name = nullptr;
  KLAVIATURA_PULSE_CALLS(KLAVIATURA_DECLARE)
#undef KLAVIATURA_DECLARE
  bool loaded = false;
};

const PulseLibrary& Library() {
  static const PulseLibrary library = [] {
    PulseLibrary found;
    // Never closed: the library's thread may outlive any one stream.
    void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return found;
    bool all = true;
#define KLAVIATURA_RESOLVE(name)                                             \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name)); \
  all = all && found.name != nullptr;
    KLAVIATURA_PULSE_CALLS(KLAVIATURA_RESOLVE)
#undef KLAVIATURA_RESOLVE
    found.loaded = all;
    return found;
  }();
  return library;
}

#undef KLAVIATURA_PULSE_CALLS

// The frames played in a stream time the library gives in microseconds.
std::int64_t FramesHeard(pa_usec_t microseconds) {
  return FramesIn(std::chrono::microseconds(static_cast<std::int64_t>(microseconds))).Count();
}

// How often the server is asked where the stream is; between its answers the
// library interpolates on the monotonic clock.
constexpr std::int64_t kTimingInterval = 50'000'000;
constexpr std::int64_t kBytesPerFrame = 2;
// A stream made while the sink runs loses the first couple of milliseconds it is
// given (measured: about 100 samples): a stream made on a resume begins with this
// much silence.
constexpr std::int64_t kResumeLead = 240;
// A server thawed after a freeze has its sink catch up on the time it stood still,
// and a stream made then has its first buffer taken at once and runs dry (measured:
// within half a millisecond of being ready). An open that waited for the server
// longer than kSlowOpen, and any open within kCatchUpWindow after one came back, is a
// server that may just have thawed: its stream begins with 40 ms of silence (two of
// its buffers), so that happens before anything is to sound.
constexpr std::int64_t kOpenLead = 1920;
constexpr std::int64_t kSlowOpen = 200'000'000;
constexpr std::int64_t kCatchUpWindow = 1'000'000'000;
// Silence is written in pieces of at most this many frames.
constexpr std::int64_t kLeadPiece = 480;
// The usual delay is the median of the running stream's last kDelays delays after
// its writes, taken only once the stream has run for a while past its start
// (kSettledFrames beyond its lead: its first buffers, and the library's first
// interpolations of its timing).
constexpr std::size_t kDelays = 64;
constexpr std::int64_t kSettledFrames = 4800;
// Measured: a new stream's first samples are heard about a millisecond before the
// library's account of its timing says, and a tune's first tick comes about a
// millisecond after the resume its beginning asked for. A resumed stream's lead is
// that much longer.
constexpr std::int64_t kResumeEarly = 96;
// Measured: the first stream of a new connection, its sink idle since the server
// was lost, is heard about 9 ms after its first samples were written, where a stream
// made on a resume is heard at once.
constexpr std::int64_t kOpenStart = 432;
// The audio thread may have rendered a period of silence for a resumed stream before
// the tune's first entry came, and would have the tune sound a period late: up to
// this much of the engine's silence ahead of a resumed stream's first sound is taken
// and dropped, the lead standing in for it. A tune that begins with a longer rest
// keeps it whole.
constexpr std::int64_t kMostHeldSilence = 240;

class PulseOutput final : public AudioDevice {
 public:
  explicit PulseOutput(ServerStreamLayout layout) : layout_(layout) {}
  ~PulseOutput() override {
    Close();
    if (roomSignal_ >= 0) close(roomSignal_);
  }
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  int Open(ConfigReload reload) override;
  void Close() override;
  Frames PeriodFrames() const override { return Frames(periodFrames_); }
  Frames BufferFrames() const override { return Frames(bufferFrames_); }
  Frames Available() override;
  Frames Write(const std::int16_t* samples, Frames frames) override {
    return Frames(WriteFrames(samples, frames.Count()));
  }
  int Recover(int error) override;
  int Pause() override;
  int Resume() override;
  int Status(DeviceStatus& status) override;
  int WakeDescriptors(pollfd* descriptors, int capacity) override;
  void TakeWake(pollfd* descriptors, int count) override;

 private:
  class Locked {
   public:
    explicit Locked(const PulseOutput& output) : output_(output) {
      output_.pa_->pa_threaded_mainloop_lock(output_.loop_);
    }
    ~Locked() { output_.pa_->pa_threaded_mainloop_unlock(output_.loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    const PulseOutput& output_;
  };

  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnUnderflow(pa_stream* stream, void* self);
  static void OnRequest(pa_stream* stream, std::size_t bytes, void* self);
  int Connect();
  // Under the lock: a new stream, connecting; false when the library refuses.
  bool MakeStream();
  void DropStream();
  // Under the lock: 0 while the stream plays on, -EPIPE after it ran dry, or the
  // negative errno of a stream or server that has gone.
  int Health() const;
  // Under the lock: whether the stream takes samples now (a new one may still be
  // connecting).
  bool Ready() const;
  // Under the lock: the frames the server asked for and the stream still takes.
  std::int64_t Room() const;
  // Write's frames as plain counts.
  std::int64_t WriteFrames(const std::int16_t* samples, std::int64_t frames);
  // Under the lock: sizes the silence ahead of a resumed stream's first samples, with
  // `held` frames of the engine's silence that it took and goes on to write after all.
  void SizeLead(std::int64_t held);
  // Under the lock, after a write: keeps the stream's delay among the last ones.
  void TakeDelay();
  void Unref(pa_operation* operation) const {
    if (operation != nullptr) pa_->pa_operation_unref(operation);
  }

  const ServerStreamLayout layout_;
  const PulseLibrary* pa_ = nullptr;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::int64_t periodFrames_ = 0;
  std::int64_t bufferFrames_ = 0;
  // Made ready by the library's thread whenever the stream has taken samples.
  const int roomSignal_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Set by the library's thread when the server says the stream ran dry.
  std::atomic<bool> underflow_{false};
  bool underrun_ = false;
  // Frames written since the stream was made: the server's write index.
  std::int64_t writtenFrames_ = 0;
  std::int64_t lastTimingRequest_ = 0;
  // Silence still to go ahead of the first samples of a new stream.
  std::int64_t leadFrames_ = 0;
  // Whether the lead of a stream made on a resume is still to be sized, at its first
  // write, and when that resume was.
  bool leadToSize_ = false;
  std::int64_t resumedAt_ = 0;
  // How much later than a resumed one this stream starts to be heard, in frames.
  std::int64_t leadStartFrames_ = 0;
  // Where the stream's samples of the engine's begin, and the usual delay (0 while
  // unknown), both in frames.
  std::int64_t firstSampleFrame_ = -1;
  // The engine's silence taken and dropped ahead of a resumed stream's first sound.
  std::int64_t heldSilence_ = 0;
  std::array<std::int64_t, kDelays> delays_{};
  std::size_t delaysTaken_ = 0;
  // When an open that waited long for the server came back, or 0.
  std::int64_t slowOpenEnded_ = 0;
};

void PulseOutput::OnContextState(pa_context*, void* self) {
  const auto& output = *static_cast<PulseOutput*>(self);
  output.pa_->pa_threaded_mainloop_signal(output.loop_, 0);
}

void PulseOutput::OnStreamState(pa_stream*, void* self) {
  const auto& output = *static_cast<PulseOutput*>(self);
  output.pa_->pa_threaded_mainloop_signal(output.loop_, 0);
}

void Signal(int descriptor);

void PulseOutput::OnRequest(pa_stream*, std::size_t, void* self) {
  Signal(static_cast<PulseOutput*>(self)->roomSignal_);
}

void PulseOutput::OnUnderflow(pa_stream*, void* self) {
  static_cast<PulseOutput*>(self)->underflow_.store(true);
}

int PulseOutput::Open(ConfigReload) {
  Close();
  pa_ = &Library();
  if (!pa_->loaded) return -ENOENT;
  loop_ = pa_->pa_threaded_mainloop_new();
  if (loop_ == nullptr) return -ENOMEM;
  const std::int64_t began = MonotonicNanoseconds();
  const bool afterSlowOpen = slowOpenEnded_ != 0 && began - slowOpenEnded_ < kCatchUpWindow;
  const int result = Connect();
  const std::int64_t ended = MonotonicNanoseconds();
  if (ended - began > kSlowOpen) slowOpenEnded_ = ended;
  const bool slow = afterSlowOpen || ended - began > kSlowOpen;
  leadFrames_ = slow ? kOpenLead : 0;
  // An open that came back at once is made for a tune about to sound (after the
  // server was lost, the device is opened again only when one is wanted): its stream
  // begins at the usual delay as a resumed one does, less the later start of a
  // stream on a new connection.
  leadToSize_ = !slow;
  resumedAt_ = began;
  leadStartFrames_ = kOpenStart;
  if (result < 0) Close();
  return result;
}

int PulseOutput::Connect() {
  context_ = pa_->pa_context_new(pa_->pa_threaded_mainloop_get_api(loop_), "klaviatura");
  if (context_ == nullptr) return -ENOMEM;
  pa_->pa_context_set_state_callback(context_, OnContextState, this);
  // No server is ever started for the program: one that does not answer means
  // another backend or none.
  if (pa_->pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return -ECONNREFUSED;
  }
  if (pa_->pa_threaded_mainloop_start(loop_) < 0) return -EAGAIN;
  Locked locked(*this);
  for (;;) {
    const pa_context_state_t state = pa_->pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return -ECONNREFUSED;
    pa_->pa_threaded_mainloop_wait(loop_);
  }
  if (!MakeStream()) return -EIO;
  for (;;) {
    const pa_stream_state_t state = pa_->pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return -EIO;
    pa_->pa_threaded_mainloop_wait(loop_);
  }
  const pa_buffer_attr* granted = pa_->pa_stream_get_buffer_attr(stream_);
  if (granted == nullptr || granted->tlength == 0 || granted->minreq == 0) return -EINVAL;
  bufferFrames_ = granted->tlength / kBytesPerFrame;
  periodFrames_ = std::min<std::int64_t>(granted->minreq / kBytesPerFrame, bufferFrames_);
  return 0;
}

bool PulseOutput::MakeStream() {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(kSampleRate), 1};
  stream_ = pa_->pa_stream_new(context_, "tunes", &spec, nullptr);
  if (stream_ == nullptr) return false;
  writtenFrames_ = 0;
  firstSampleFrame_ = -1;
  leadToSize_ = false;
  heldSilence_ = 0;
  underflow_.store(false);
  underrun_ = false;
  lastTimingRequest_ = 0;
  pa_->pa_stream_set_state_callback(stream_, OnStreamState, this);
  pa_->pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
  pa_->pa_stream_set_write_callback(stream_, OnRequest, this);
  const auto bufferBytes =
      static_cast<std::uint32_t>(layout_.bufferFrames.Count() * kBytesPerFrame);
  pa_buffer_attr attributes{};
  attributes.maxlength = bufferBytes;
  attributes.tlength = bufferBytes;
  attributes.prebuf = bufferBytes;
  attributes.minreq = static_cast<std::uint32_t>(layout_.periodFrames.Count() * kBytesPerFrame);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  // The target length is the whole latency, the sink's included.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
  return pa_->pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) >=
         0;
}

void PulseOutput::DropStream() {
  if (stream_ == nullptr) return;
  pa_->pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_->pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  pa_->pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_->pa_stream_disconnect(stream_);
  pa_->pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseOutput::Close() {
  if (loop_ == nullptr) return;
  {
    Locked locked(*this);
    DropStream();
    if (context_ != nullptr) {
      pa_->pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_->pa_context_disconnect(context_);
      pa_->pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  pa_->pa_threaded_mainloop_stop(loop_);
  pa_->pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  periodFrames_ = 0;
  bufferFrames_ = 0;
}

int PulseOutput::Health() const {
  if (pa_->pa_context_get_state(context_) != PA_CONTEXT_READY) return -EIO;
  // Paused: no stream, and none wanted until the resume.
  if (stream_ == nullptr) return 0;
  if (!PA_STREAM_IS_GOOD(pa_->pa_stream_get_state(stream_))) return -EIO;
  return underrun_ ? -EPIPE : 0;
}

bool PulseOutput::Ready() const {
  return stream_ != nullptr && pa_->pa_stream_get_state(stream_) == PA_STREAM_READY;
}

std::int64_t PulseOutput::Room() const {
  // A new stream takes a whole buffer once it is ready (a write before then waits).
  if (!Ready()) return stream_ == nullptr ? 0 : bufferFrames_;
  const std::size_t bytes = pa_->pa_stream_writable_size(stream_);
  if (bytes == static_cast<std::size_t>(-1)) return -EIO;
  return std::min<std::int64_t>(static_cast<std::int64_t>(bytes) / kBytesPerFrame, bufferFrames_);
}

Frames PulseOutput::Available() {
  if (loop_ == nullptr) return FramesError(-EBADF);
  Locked locked(*this);
  if (underflow_.exchange(false)) underrun_ = true;
  const int health = Health();
  return health < 0 ? FramesError(health) : Frames(Room());
}

std::int64_t PulseOutput::WriteFrames(const std::int16_t* samples, std::int64_t frames) {
  if (loop_ == nullptr) return -EBADF;
  Locked locked(*this);
  const int health = Health();
  if (health < 0) return health;
  if (!Ready()) return -EAGAIN;
  std::int64_t room = Room();
  if (room < 0) return room;
  // What the engine hands over of a resumed stream before its lead is sized.
  std::int64_t consumed = 0;
  if (leadToSize_) {
    std::int64_t zeros = 0;
    while (zeros < frames && samples[zeros] == 0) ++zeros;
    if (heldSilence_ + zeros <= kMostHeldSilence) {
      heldSilence_ += zeros;
      consumed = zeros;
      samples += zeros;
      frames -= zeros;
      if (frames == 0) return consumed;
      SizeLead(0);
    } else {
      SizeLead(heldSilence_);
    }
  }
  static const std::vector<std::int16_t> silence(static_cast<std::size_t>(kLeadPiece), 0);
  while (leadFrames_ > 0 && room > 0) {
    const std::int64_t piece = std::min({leadFrames_, room, kLeadPiece});
    if (pa_->pa_stream_write(stream_, silence.data(),
                             static_cast<std::size_t>(piece * kBytesPerFrame), nullptr, 0,
                             PA_SEEK_RELATIVE) < 0) {
      return -EIO;
    }
    writtenFrames_ += piece;
    room -= piece;
    leadFrames_ -= piece;
  }
  if (room == 0 || leadFrames_ > 0) return consumed > 0 ? consumed : -EAGAIN;
  if (firstSampleFrame_ < 0) firstSampleFrame_ = writtenFrames_;
  const std::int64_t taken = std::min(room, frames);
  if (pa_->pa_stream_write(stream_, samples, static_cast<std::size_t>(taken * kBytesPerFrame),
                           nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    return -EIO;
  }
  writtenFrames_ += taken;
  TakeDelay();
  return consumed + taken;
}

void PulseOutput::SizeLead(std::int64_t held) {
  leadToSize_ = false;
  const std::size_t count = std::min(delaysTaken_, kDelays);
  if (count == 0) {
    leadFrames_ += held;
    return;
  }
  std::array<std::int64_t, kDelays> delays = delays_;
  const auto middle = delays.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(delays.begin(), middle, delays.begin() + static_cast<std::ptrdiff_t>(count));
  const std::int64_t since = FramesIn(Nanoseconds(MonotonicNanoseconds() - resumedAt_)).Count();
  const std::int64_t least = leadStartFrames_ == 0 ? kResumeLead : 0;
  leadFrames_ =
      std::clamp(*middle + kResumeEarly - leadStartFrames_ - since, least, bufferFrames_) + held;
}

void PulseOutput::TakeDelay() {
  if (writtenFrames_ - firstSampleFrame_ < kSettledFrames) return;
  pa_usec_t heardMicroseconds = 0;
  if (pa_->pa_stream_get_time(stream_, &heardMicroseconds) < 0) return;
  const std::int64_t heard = FramesHeard(heardMicroseconds);
  const std::int64_t delay = writtenFrames_ - heard;
  if (delay <= 0 || delay > 2 * bufferFrames_) return;
  delays_[delaysTaken_++ % kDelays] = delay;
}

// The server itself waits for a full buffer again after the stream ran dry.
int PulseOutput::Recover(int error) {
  if (loop_ == nullptr || error != -EPIPE) return error;
  Locked locked(*this);
  underrun_ = false;
  return Health();
}

int PulseOutput::Pause() {
  if (loop_ == nullptr) return -EBADF;
  Locked locked(*this);
  const int health = Health();
  if (health < 0 && health != -EPIPE) return health;
  DropStream();
  return 0;
}

int PulseOutput::Resume() {
  if (loop_ == nullptr) return -EBADF;
  Locked locked(*this);
  const int health = Health();
  if (health < 0) return health;
  if (stream_ == nullptr && !MakeStream()) return -EIO;
  leadFrames_ = kResumeLead;
  leadToSize_ = true;
  resumedAt_ = MonotonicNanoseconds();
  leadStartFrames_ = 0;
  return 0;
}

int PulseOutput::Status(DeviceStatus& status) {
  if (loop_ == nullptr) return -EBADF;
  Locked locked(*this);
  const int health = Health();
  if (health < 0) return health;
  const std::int64_t now = MonotonicNanoseconds();
  status.time = MonotonicTimeOf(now);
  if (!Ready()) {
    status.delayFrames = Frames(0);
    status.availableFrames = Frames(Room());
    status.running = false;
    return 0;
  }
  pa_usec_t heardMicroseconds = 0;
  const bool timed = pa_->pa_stream_get_time(stream_, &heardMicroseconds) >= 0;
  if (lastTimingRequest_ == 0 || now - lastTimingRequest_ >= kTimingInterval) {
    Unref(pa_->pa_stream_update_timing_info(stream_, nullptr, nullptr));
    lastTimingRequest_ = now;
  }
  const std::int64_t heard = timed ? FramesHeard(heardMicroseconds) : 0;
  status.delayFrames = Frames(std::max<std::int64_t>(writtenFrames_ - heard, 0));
  const std::int64_t room = Room();
  status.availableFrames = Frames(std::max<std::int64_t>(room, 0));
  status.running = writtenFrames_ >= bufferFrames_;
  return 0;
}

int PulseOutput::WakeDescriptors(pollfd* descriptors, int capacity) {
  if (roomSignal_ < 0 || capacity < 1) return 0;
  descriptors[0] = {roomSignal_, POLLIN, 0};
  return 1;
}

void PulseOutput::TakeWake(pollfd*, int) {
  std::uint64_t count = 0;
  if (read(roomSignal_, &count, sizeof count) < 0) count = 0;
}

void Signal(int descriptor) {
  const std::uint64_t one = 1;
  if (descriptor >= 0 && write(descriptor, &one, sizeof one) < 0) return;
}

}  // namespace

std::shared_ptr<AudioDevice> MakePulseOutput(ServerStreamLayout layout) {
  return std::make_shared<PulseOutput>(layout);
}

}  // namespace klaviatura

#include "sound/audio/alsa_speaker.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/monotonic_time.h"
#include "sound/audio/alsa_device_worker.h"
#include "sound/audio/alsa_output.h"
#include "sound/audio/sound_library_threads.h"
#include "sound/audio/speaker_engine.h"
#include "sound/audio/speaker_event_queue.h"

namespace klaviatura {
namespace {

// The longest the end of the program lets what was written be heard.
constexpr std::int64_t kFlushLimit = 60'000'000;
// How often the end of the program looks whether the sound has been heard.
constexpr std::int64_t kFlushLook = 5'000'000;
// The longest the end of the program waits for the device to close.
constexpr std::int64_t kCloseLimit = 30'000'000;

timespec PollTimeout(std::int64_t nanoseconds) {
  return {static_cast<time_t>(nanoseconds / 1'000'000'000),
          static_cast<long>(nanoseconds % 1'000'000'000)};
}

}  // namespace

// What the program's thread and the audio thread share. The audio thread keeps it
// alive for as long as it runs, so that a thread left behind at the program's end
// never touches freed memory.
struct AlsaSpeaker::Shared {
  explicit Shared(const AlsaSpeakerOptions& given) : options(given) {}

  const AlsaSpeakerOptions options;
  SpeakerEventQueue queue;
  std::atomic<bool> stopping{false};
  std::atomic<bool> open{false};
  std::atomic<std::int64_t> periodFrames{0};
  std::atomic<std::int64_t> bufferFrames{0};
  std::mutex mutex;
  std::condition_variable finishedSignal;
  bool finished = false;
};

namespace {

void HandleEvents(AlsaSpeaker::Shared& shared, SpeakerEngine& engine) {
  if (shared.queue.TakeLoss()) engine.EventsLost();
  SpeakerEvent event;
  while (shared.queue.Pop(event)) {
    const std::int64_t now = MonotonicNanoseconds();
    switch (event.kind) {
      case SpeakerEvent::Kind::BeginRun:
        engine.BeginRun(event.tick, event.nanoseconds, now);
        break;
      case SpeakerEvent::Kind::Sound:
        engine.Sound(event.tick, event.durationTicks, event.hz, now);
        break;
      case SpeakerEvent::Kind::Cut:
        engine.Cut(event.tick, now);
        break;
    }
  }
}

// Sleeps until `wake` (for ever with SpeakerEngine::kNever) or until an event
// arrives, or, when `output` is given, the device has room; returns whether the
// queue woke the thread.
bool Sleep(AlsaSpeaker::Shared& shared, std::int64_t wake, AlsaOutput* output = nullptr) {
  std::array<pollfd, 8> descriptors{};
  descriptors[0] = {shared.queue.WakeDescriptor(), POLLIN, 0};
  int count = 1;
  if (output != nullptr) {
    count +=
        output->PollDescriptors(descriptors.data() + 1, static_cast<int>(descriptors.size()) - 1);
  }
  timespec timeout{};
  timespec* limit = nullptr;
  if (wake != SpeakerEngine::kNever) {
    timeout = PollTimeout(std::max<std::int64_t>(wake - MonotonicNanoseconds(), 0));
    limit = &timeout;
  }
  if (ppoll(descriptors.data(), static_cast<nfds_t>(count), limit, nullptr) <= 0) return false;
  if (count > 1) output->TakeReady(descriptors.data() + 1, count - 1);
  return descriptors[0].revents != 0;
}

void Play(const std::shared_ptr<AlsaSpeaker::Shared>& owner) {
  AlsaSpeaker::Shared& shared = *owner;
  auto output = std::make_shared<AlsaOutput>(AudioDeviceName(),
                                             shared.options.layout.value_or(SessionLayout()));
  // The worker's threads wake this one when a call comes back; they keep the queue
  // alive for as long as they may.
  AlsaDeviceWorker worker(output, [owner] { owner->queue.Wake(); });
  SpeakerEngine engine(*output, worker, shared.options.volume, MonotonicNanoseconds());
  // Events are looked for only when the queue woke the thread: it does so whenever
  // an event arrives in an empty queue, so an event pushed after the wait ended
  // wakes the next wait at once.
  bool woken = true;
  while (!shared.stopping.load()) {
    if (woken) {
      shared.queue.ClearWake();
      HandleEvents(shared, engine);
    }
    const std::int64_t wake = engine.Step(MonotonicNanoseconds());
    shared.open.store(engine.DeviceOpen());
    // The device is the worker's while it is not open: its sizes are read only then.
    if (engine.DeviceOpen()) {
      shared.periodFrames.store(output->PeriodFrames());
      shared.bufferFrames.store(output->BufferFrames());
    }
    woken = Sleep(shared, wake, engine.AwaitingRoom() ? output.get() : nullptr);
  }
  // The player's last word (the cut of StopTunes, as a rule) is let play a moment.
  // The stop left the queue's wake set: cleared, the flush below sleeps between its
  // looks instead of spinning at the thread's real-time priority.
  shared.queue.ClearWake();
  HandleEvents(shared, engine);
  const std::int64_t deadline = MonotonicNanoseconds() + kFlushLimit;
  while (MonotonicNanoseconds() < deadline && !engine.Drained()) {
    engine.Step(MonotonicNanoseconds());
    Sleep(shared, MonotonicNanoseconds() + kFlushLook);
  }
  // The close may block as an open may: it is waited for a moment, then left to its
  // thread, as an open under way is at once.
  engine.Finish();
  shared.open.store(false);
  const std::int64_t closeDeadline = MonotonicNanoseconds() + kCloseLimit;
  while (worker.Poll() == DeviceWorker::Report::Busy && MonotonicNanoseconds() < closeDeadline) {
    shared.queue.ClearWake();
    Sleep(shared, std::min(closeDeadline, MonotonicNanoseconds() + kFlushLook));
  }
}

// The stream holds 15 to 25 ms: on a busy machine a thread of ordinary priority misses its
// period and the sound stops for a moment. So the thread asks for the lowest
// real-time priority, round-robin, where it may have it (as root, or with an
// RLIMIT_RTPRIO); the sound library's own thread, started from it, inherits it. It
// sleeps most of the time and its work per period is bounded, so it cannot take a
// processor for itself. Refused, it runs as before.
void AskForRealTime() {
  sched_param parameters{};
  parameters.sched_priority = sched_get_priority_min(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

void Run(const std::shared_ptr<AlsaSpeaker::Shared>& shared) {
  pthread_setname_np(pthread_self(), "speaker");
  AskForRealTime();
  try {
    Play(shared);
  } catch (...) {
    // Whatever failed here, the program goes on without sound: events still
    // arrive, fill the ring and are dropped, and nothing waits for this thread.
  }
  shared->open.store(false);
  std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->finishedSignal.notify_all();
}

}  // namespace

AlsaSpeaker::AlsaSpeaker(const TickClock& clock, Volume volume)
    : AlsaSpeaker(clock, AlsaSpeakerOptions{volume, {}}) {}

AlsaSpeaker::AlsaSpeaker(const TickClock& clock, const AlsaSpeakerOptions& options)
    : clock_(clock), shared_(std::make_shared<Shared>(options)) {
  try {
    // The device may be closed by the last share of it going: the hold ends after.
    std::thread([shared = shared_, held = HoldForSoundLibraryThread()]() mutable {
      Run(shared);
      shared.reset();
      held.reset();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the program runs silent, with its timing unchanged.
    shared_->finished = true;
  }
}

AlsaSpeaker::~AlsaSpeaker() {
  shared_->stopping.store(true);
  shared_->queue.Wake();
  std::unique_lock lock(shared_->mutex);
  // A thread still inside a device call after this is left behind, holding its own
  // share of the state.
  shared_->finishedSignal.wait_for(lock, kExitWait, [this] { return shared_->finished; });
}

void AlsaSpeaker::BeginRun(Tick firstTick) {
  shared_->queue.Push(
      {SpeakerEvent::Kind::BeginRun, firstTick, 0, 0, clock_.NanosecondsOf(firstTick)});
}

void AlsaSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  shared_->queue.Push({SpeakerEvent::Kind::Sound, startTick, durationTicks, hz, 0});
}

void AlsaSpeaker::Cut(Tick tick) { shared_->queue.Push({SpeakerEvent::Kind::Cut, tick, 0, 0, 0}); }

bool AlsaSpeaker::DeviceOpen() const { return shared_->open.load(); }

std::int64_t AlsaSpeaker::PeriodFrames() const { return shared_->periodFrames.load(); }

std::int64_t AlsaSpeaker::BufferFrames() const { return shared_->bufferFrames.load(); }

}  // namespace klaviatura
